; PROBE.COM: prints the interrupt vectors a player may take and the 8259 masks, one line:
; "0D=SSSS:OOOO 73=... 23=... 24=... 50=... 55=... 57=... 21=MM A1=MM T". Run before and after
; GF1PLAY, the two lines must be the same. T says the BIOS clock ticked within a second, so
; IRQ 0 still reaches its handler at vector 08h (a master 8259 left at another vector base
; would send it elsewhere).  nasm -f bin -o PROBE.COM probe.asm
org 0x100
    mov si, vectors
.next:
    lodsb
    or al, al
    jz .masks
    push ax
    call hex8
    mov dl, '='
    call putc
    pop ax
    mov ah, 0x35                        ; get interrupt vector: ES:BX
    int 0x21
    mov ax, es
    call hex16
    mov dl, ':'
    call putc
    mov ax, bx
    call hex16
    mov dl, ' '
    call putc
    jmp .next
.masks:
    mov al, 0x21
    call hex8
    mov dl, '='
    call putc
    in al, 0x21                         ; master 8259 mask
    call hex8
    mov dl, ' '
    call putc
    mov al, 0xA1
    call hex8
    mov dl, '='
    call putc
    in al, 0xA1                         ; slave 8259 mask
    call hex8
    mov dl, ' '
    call putc
    push ds
    xor ax, ax
    mov ds, ax
    mov bx, [0x46C]                     ; BIOS data area: timer ticks
    mov cx, 20
.tick:
    sti
    hlt
    cmp bx, [0x46C]
    jne .ticked
    loop .tick
    pop ds
    mov dl, 'F'
    jmp .end
.ticked:
    pop ds
    mov dl, 'T'
.end:
    call putc
    mov dl, 13
    call putc
    mov dl, 10
    call putc
    mov ax, 0x4C00
    int 0x21

hex16:
    push ax
    mov al, ah
    call hex8
    pop ax
hex8:
    push ax
    shr al, 4
    call nibble
    pop ax
nibble:
    and al, 0x0F
    add al, '0'
    cmp al, '9'
    jbe .digit
    add al, 7
.digit:
    mov dl, al
putc:
    push ax
    mov ah, 0x02                        ; write character
    int 0x21
    pop ax
    ret

vectors: db 0x0D, 0x73, 0x23, 0x24, 0x50, 0x55, 0x57, 0

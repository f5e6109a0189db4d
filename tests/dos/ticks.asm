; TICKS.COM: prints the BIOS tick count (18.2 a second) as 8 hex digits and a line end; "TICKS C"
; first puts a Ctrl-C into the keyboard buffer, as if typed, for the program run next to find.
;   nasm -f bin -o TICKS.COM ticks.asm
org 0x100
    cmp byte [0x80], 0                  ; the command tail's length
    je .print
    mov ah, 0x05                        ; store keystroke: CH scan code, CL character
    mov cx, 0x2E03                      ; Ctrl-C
    int 0x16
.print:
    mov ah, 0x00                        ; read the tick count: CX:DX
    int 0x1A
    mov ax, cx
    call hex16
    mov ax, dx
    call hex16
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
    push dx
    mov dl, al
    call putc
    pop dx
    ret
putc:
    push ax
    mov ah, 0x02                        ; write character
    int 0x21
    pop ax
    ret

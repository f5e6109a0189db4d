; KEYS.COM TEXT: puts the characters of TEXT into the keyboard buffer, as if typed, for the
; program run next to find (the BIOS buffer holds 15).  nasm -f bin -o KEYS.COM keys.asm
org 0x100
    mov si, 0x82                        ; the command tail, after its leading blank
    xor cx, cx
    mov cl, [0x80]                      ; its length
    jcxz .done
    dec cx
    jcxz .done
.next:
    push cx
    mov cl, [si]                        ; CL character, CH scan code (none)
    xor ch, ch
    mov ah, 0x05                        ; store keystroke
    int 0x16
    pop cx
    inc si
    loop .next
.done:
    mov ax, 0x4C00
    int 0x21

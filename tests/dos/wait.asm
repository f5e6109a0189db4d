; WAIT.COM: waits about a second (18 BIOS timer ticks), so that DOSBox's mixer has written the end
; of the program's sound before DOSBox exits.  nasm -f bin -o WAIT.COM wait.asm
org 0x100
    mov ah, 0x00                        ; read the tick count: CX:DX
    int 0x1A
    mov bx, dx
.wait:
    sti
    hlt
    mov ah, 0x00
    int 0x1A
    mov ax, dx
    sub ax, bx
    cmp ax, 18
    jb .wait
    mov ax, 0x4C00
    int 0x21

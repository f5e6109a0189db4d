; SCREEN.COM [D]: writes the text screen, what the user sees, to standard output, a line per row
; without its trailing blanks, then ends with errorlevel D (a digit, default 0), so that a batch
; file can pass on the errorlevel of the program run before it.  nasm -f bin -o SCREEN.COM
; screen.asm
org 0x100
    xor al, al
    cmp byte [0x80], 2                  ; the command tail's length: a blank and the digit
    jb .level
    mov al, [0x82]
    sub al, '0'
    cmp al, 9
    jbe .level
    xor al, al
.level:
    mov [level], al
    push ds
    mov ax, 0x40                        ; BIOS data area
    mov ds, ax
    mov cx, [0x4A]                      ; columns
    mov bl, [0x84]                      ; rows less one
    pop ds
    mov [columns], cx
    inc bl
    mov [rows], bl
    xor si, si                          ; offset into the text page at B800:0000
.row:
    mov cx, [columns]
    mov di, line
    xor bx, bx                          ; the line's length without trailing blanks
.column:
    push ds
    mov ax, 0xB800                      ; colour text memory
    mov ds, ax
    mov al, [si]
    pop ds
    add si, 2
    cmp al, 0
    jne .stored
    mov al, ' '
.stored:
    mov [di], al
    inc di
    cmp al, ' '
    je .blank
    mov bx, di
    sub bx, line
.blank:
    loop .column
    mov di, line
    add di, bx
    mov word [di], 0x0A0D
    lea cx, [bx + 2]
    mov dx, line
    mov bx, 1                           ; standard output
    mov ah, 0x40                        ; write to handle
    int 0x21
    dec byte [rows]
    jnz .row
    mov ah, 0x4C
    mov al, [level]
    int 0x21

level: db 0
rows: db 0
columns: dw 0
line: times 260 db 0

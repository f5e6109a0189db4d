; GF1PLAY.EXE's real-mode part: an MZ program that finds a way into 32-bit protected mode (a DPMI
; host, a VCPI server, or XMS with the switch made here), loads the flat image that follows it in
; the same file, and then serves the image: calls of real-mode interrupts, hardware interrupts
; that arrive in real mode (passed up to the image's routine or on to what had the vector), the
; Ctrl-Break and critical-error vectors, and the way out.
;   nasm -f bin -I DIR/ -o STUB.BIN stub.asm
bits 16
%include "record.inc"

TRANSFER_BYTES equ 0x8000
RM_STACK_BYTES equ 0x1000
MIN_HEAP_KB    equ 256

section header start=0 vstart=0
mz:     db "MZ"
        dw (STUB_FILE_BYTES % 512)                  ; bytes in the last page
        dw (STUB_FILE_BYTES + 511) / 512            ; pages: the stub alone, the image follows
        dw 0                                        ; relocations
        dw 2                                        ; header paragraphs
        dw (STUB_MEMORY_END - textEnd + 15) / 16    ; paragraphs beyond the file: bss and stack
        dw (STUB_MEMORY_END - textEnd + 15) / 16    ; and no more, so DOS keeps the rest free
        dw 0, stackTop - start                      ; SS:SP
        dw 0                                        ; checksum
        dw 0, 0                                     ; CS:IP
        dw 0x1C, 0                                  ; relocation table, overlay
        times 32 - ($ - mz) db 0

section .text follows=header vstart=0

start:                                  ; at offset 0 of the loaded stub
    cld
    mov bx, es                          ; the PSP, kept in a register: the clear below wipes memory
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov di, bssStart
    mov cx, bssEnd
    sub cx, di
    xor al, al
    rep stosb
    mov [R + rec.psp], bx
    mov [R + rec.stubSeg], cs

    ; An 8086 keeps flag bits 12-15 set, a 286 in real mode keeps them clear.
    pushf
    pop dx                              ; the flags as they were, put back after the test
    mov ax, dx
    and ax, 0x0FFF
    push ax
    popf
    pushf
    pop ax
    and ax, 0xF000
    cmp ax, 0xF000
    je .noCpu
    mov ax, dx
    or ax, 0x7000
    push ax
    popf
    pushf
    pop ax
    push dx
    popf
    test ax, 0x7000
    jz .noCpu
    jmp .cpuOk
.noCpu:
    mov dx, msgCpu
    jmp failEarly
.cpuOk:
    movzx eax, word [R + rec.stubSeg]
    shl eax, 4
    mov [R + rec.stubLinear], eax
    lea edx, [eax + R]
    mov [R + rec.linear], edx
    lea edx, [eax + transfer]
    mov [R + rec.tbLinear], edx
    shr edx, 4
    mov [R + rec.tbSeg], dx
    mov word [R + rec.tbBytes], TRANSFER_BYTES
    mov word [R + rec.idtrRm], 0x3FF
    mov ax, [R + rec.stubSeg]
    mov [rmJump + 2], ax
    mov word [R + rec.rmCallAt], rmCall
    mov word [R + rec.rmUpReturnAt], rmUpReturn
    mov word [R + rec.rmExitAt], rmExit
    mov word [R + rec.rawToRmAt], rawToRm16
    mov word [R + rec.rmStackAt], stackTop
    mov si, rmIrqTable
    mov di, R + rec.rmIrqAt
    mov cx, 16
    rep movsw

    call openOwnFile
    call hookBreak

    ; A DPMI host first (it owns the machine if it is there), then VCPI, then the raw switch.
    mov ax, 0x1687                      ; DPMI installation check
    int 0x2F
    test ax, ax
    jnz .noDpmi
    test bl, 1                          ; 32-bit programs supported
    jz .noDpmi
    jmp dpmiStart
.noDpmi:
    xor ax, ax
    mov fs, ax
    cmp dword [fs:0x67 * 4], 0          ; no EMS driver has the vector
    je .noVcpi
    mov ax, 0xDE00                      ; VCPI presence; some servers answer only CX=0, DI=12h
    xor cx, cx
    mov di, 0x12
    int 0x67
    test ah, ah
    jnz .noVcpi
    mov byte [R + rec.kind], LOADER_VCPI
    jmp xmsStart
.noVcpi:
    smsw ax
    test al, 1                          ; a V86 monitor that offers no way in
    jz .real
    mov dx, msgV86
    jmp failEarly
.real:
    mov byte [R + rec.kind], LOADER_RAW
    jmp xmsStart

; The file this program was started from: its name follows the environment block.
openOwnFile:
    push ds
    mov es, [R + rec.psp]
    mov ds, [es:0x2C]                   ; PSP: environment segment
    xor si, si
.scan:
    lodsb
    test al, al
    jnz .scan
    lodsb
    test al, al
    jnz .scan
    add si, 2                           ; the count of strings after the block
    mov dx, si
    mov ax, 0x3D00                      ; open existing file, read only
    int 0x21
    pop ds
    jc .fail
    mov [fileHandle], ax
    mov dx, STUB_FILE_BYTES             ; the image header, right after the stub
    call seekTo
    mov dx, imageHeader
    mov cx, 16
    mov bx, [fileHandle]
    mov ah, 0x3F                        ; read from handle
    int 0x21
    jc .fail
    cmp ax, 16
    jne .fail
    cmp dword [imageHeader], "GF32"
    jne .fail
    ret
.fail:
    mov dx, msgOwnFile
    jmp failEarly

seekTo:                                 ; DX: the file offset (below 64 KB)
    mov bx, [fileHandle]
    xor cx, cx
    mov ax, 0x4200                      ; move file pointer from the start
    int 0x21
    ret

hookBreak:
    mov dx, breakStub
    mov ax, 0x2523                      ; set vector: Ctrl-Break
    int 0x21
    mov dx, criticalStub
    mov ax, 0x2524                      ; set vector: critical error
    int 0x21
    ret

; Ctrl-Break: playback ends as with Esc; DOS carries on with its call. DOS puts both vectors
; back from the PSP when the program ends.
breakStub:
    mov byte [cs:R + rec.breakFlag], 1
    iret

; Critical error: the call fails (AL = 3) instead of asking Abort, Retry, Fail.
criticalStub:
    mov byte [cs:R + rec.breakFlag], 1
    mov al, 3
    iret

failEarly:                              ; DX: a "$"-ended message
    push cs
    pop ds
    mov ah, 0x09                        ; print string
    int 0x21
    call freeXms
    mov ax, 0x4C01
    int 0x21

; --- XMS: the block for the image and the heap (raw switch and VCPI) -------------------------

xmsStart:
    mov ax, 0x4300                      ; XMS installation check
    int 0x2F
    cmp al, 0x80
    je .xms
    mov dx, msgNoXms
    cmp byte [R + rec.kind], LOADER_RAW
    je failEarly
    mov dx, msgVcpiXms
    jmp failEarly
.xms:
    mov ax, 0x4310                      ; XMS driver entry in ES:BX
    int 0x2F
    mov [xmsEntry], bx
    mov [xmsEntry + 2], es
    mov ah, 0x08                        ; query free extended memory: largest block in KB
    call far [xmsEntry]
    mov [R + rec.memoryNote], ax
    mov edx, [imageHeader + 8]          ; the image's memory, bss and stacks included
    shr edx, 10
    add edx, MIN_HEAP_KB + 8
    movzx eax, ax
    cmp eax, edx
    jb .small
    mov dx, ax
    mov ah, 0x09                        ; allocate extended memory block of DX KB
    call far [xmsEntry]
    cmp ax, 1
    jne .small
    mov [xmsHandle], dx
    mov ah, 0x0C                        ; lock: linear address in DX:BX
    call far [xmsEntry]
    cmp ax, 1
    jne .small
    mov [lockedFlag], al
    shl edx, 16
    mov dx, bx
    mov [lockedLinear], edx
    ; The image starts on a page boundary, as the VCPI page tables map whole pages.
    movzx ecx, word [R + rec.memoryNote]
    shl ecx, 10
    add ecx, edx
    add edx, 0xFFF
    and edx, ~0xFFF
    mov [R + rec.blockLinear], edx
    sub ecx, edx
    mov [R + rec.blockBytes], ecx
    mov ah, 0x05                        ; local enable A20: counted, undone at the exit
    call far [xmsEntry]
    cmp ax, 1
    jne .small
    call loadByXms
    mov eax, [imageHeader + 8]
    mov [R + rec.imageBytes], eax
    cmp byte [R + rec.kind], LOADER_VCPI
    je vcpiStart
    jmp rawStart
.small:
    mov dx, msgXmsSmall
    jmp failEarly

; The image, 32 KB at a time through the transfer buffer into the block.
loadByXms:
    mov dx, STUB_FILE_BYTES
    call seekTo
    mov eax, [R + rec.blockLinear]      ; the block's offset of the image: the page alignment
    sub eax, [lockedLinear]
    mov [moveDestOffset], eax
    mov [moveStart], eax
.chunk:
    push ds
    mov ds, [R + rec.tbSeg]
    xor dx, dx
    mov cx, TRANSFER_BYTES
    mov bx, [cs:fileHandle]
    mov ah, 0x3F                        ; read from handle
    int 0x21
    pop ds
    jc .fail
    test ax, ax
    jz .done
    push ax
    movzx eax, ax
    inc eax
    and eax, ~1                         ; XMS moves even counts
    mov [moveLength], eax
    mov word [moveSourceHandle], 0      ; 0: conventional memory, segment:offset
    mov ax, [R + rec.tbSeg]
    mov word [moveSourceOffset], 0
    mov [moveSourceOffset + 2], ax
    mov ax, [xmsHandle]
    mov [moveDestHandle], ax
    mov si, moveLength
    mov ah, 0x0B                        ; move extended memory block
    call far [xmsEntry]
    pop cx
    cmp ax, 1
    jne .fail
    movzx ecx, cx
    add [moveDestOffset], ecx
    cmp cx, TRANSFER_BYTES
    je .chunk
.done:
    mov eax, [moveDestOffset]
    sub eax, [moveStart]
    cmp eax, [imageHeader + 4]          ; the bytes the file must hold
    jb .fail
    ret
.fail:
    mov dx, msgOwnFile
    jmp failEarly

freeXms:
    cmp word [cs:xmsHandle], 0
    je .done
    push ds
    push cs
    pop ds
    cmp byte [lockedFlag], 0
    je .unlocked
    mov ah, 0x06                        ; local disable A20: undoes the enable
    call far [xmsEntry]
    mov dx, [xmsHandle]
    mov ah, 0x0D                        ; unlock extended memory block
    call far [xmsEntry]
.unlocked:
    mov dx, [xmsHandle]
    mov ah, 0x0A                        ; free extended memory block
    call far [xmsEntry]
    mov word [xmsHandle], 0
    pop ds
.done:
    ret

; --- What the raw switch and VCPI share ------------------------------------------------------

; Conventional memory left over goes to the heap as well, less a little for DOS.
takeConventional:
    mov bx, 0xFFFF
    mov ah, 0x48                        ; allocate memory: the largest block in BX
    int 0x21
    sub bx, 0x40
    jbe .none
    cmp bx, 0x100
    jb .none
    mov cx, bx
    mov ah, 0x48
    int 0x21
    jc .none
    movzx eax, ax
    shl eax, 4
    mov [R + rec.convLinear], eax
    movzx eax, cx
    shl eax, 4
    mov [R + rec.convBytes], eax
.none:
    ret

; The descriptors: flat code and data, 16-bit code and data at the stub, the task state.
buildGdt:
    mov di, R + rec.gdt
    xor eax, eax
    mov ecx, 0xFFFFF
    mov dx, 0xC09A                      ; code, 32-bit, 4 KB granular
    mov si, SEL_CODE
    call setDescriptor
    mov dx, 0xC092                      ; data
    mov si, SEL_DATA
    call setDescriptor
    mov eax, [R + rec.stubLinear]
    mov ecx, 0xFFFF
    mov dx, 0x009A                      ; code, 16-bit, byte granular
    mov si, SEL_CODE16
    call setDescriptor
    mov dx, 0x0092
    mov si, SEL_DATA16
    call setDescriptor
    add eax, tss
    mov ecx, 0x67
    mov dx, 0x0089                      ; an available 32-bit task state
    mov si, SEL_TSS
    call setDescriptor
    mov word [R + rec.gdtr], GDT_BYTES - 1
    mov eax, [R + rec.linear]
    add eax, rec.gdt
    mov [R + rec.gdtr + 2], eax
    ret

; DI the table, SI the selector, EAX the base, ECX the limit (20 bits), DX flags:access.
setDescriptor:
    push eax
    push ecx
    push bx
    mov bx, di
    add bx, si
    mov [bx], cx                        ; limit 15..0
    mov [bx + 2], ax               ; base 15..0
    shr eax, 16
    mov [bx + 4], al               ; base 23..16
    mov [bx + 7], ah               ; base 31..24
    mov [bx + 5], dl               ; access
    shr ecx, 16
    and cl, 0x0F
    or cl, dh                           ; flags, limit 19..16
    mov [bx + 6], cl
    pop bx
    pop ecx
    pop eax
    ret

; IRQ 0-7 go to vectors MASTER_BASE.. while the program runs, where they do not collide with the
; processor's exceptions; the real-mode vectors there pass them on to what the old ones hold.
; BX: the master's base until now.
remapMaster:
    cli
    xor ax, ax
    mov fs, ax
    movzx bx, bl
    shl bx, 2
    xor di, di
.save:
    mov eax, [fs:bx + di]
    mov [R + rec.chain + di], eax
    mov eax, [fs:MASTER_BASE * 4 + di]
    mov [savedMasterVectors + di], eax
    add di, 4
    cmp di, 32
    jb .save
    xor di, di
    xor si, si
.install:
    mov ax, [rmIrqTable + si]
    mov [fs:MASTER_BASE * 4 + di], ax
    mov ax, cs
    mov [fs:MASTER_BASE * 4 + di + 2], ax
    add si, 2
    add di, 4
    cmp di, 32
    jb .install
    mov al, 0x11                        ; ICW1: edge triggered, cascade, ICW4 follows
    out 0x20, al
    mov al, MASTER_BASE                 ; ICW2: vector base
    out 0x21, al
    mov al, 0x04                        ; ICW3: the second controller on line 2
    out 0x21, al
    mov al, 0x01                        ; ICW4: 8086 mode
    out 0x21, al
    mov al, [R + rec.masks]
    out 0x21, al                        ; the initialisation cleared the mask
    ret

; Puts the master's base and the vectors back. BL: the base to return to.
unmapMaster:
    mov al, 0x11                        ; ICW1
    out 0x20, al
    mov al, bl                          ; ICW2
    out 0x21, al
    mov al, 0x04                        ; ICW3
    out 0x21, al
    mov al, 0x01                        ; ICW4
    out 0x21, al
    mov al, [R + rec.masks]
    out 0x21, al
    xor ax, ax
    mov fs, ax
    xor di, di
.back:
    mov eax, [savedMasterVectors + di]
    mov [fs:MASTER_BASE * 4 + di], eax
    add di, 4
    cmp di, 32
    jb .back
    ret

saveMasks:
    in al, 0x21                         ; 8259 interrupt masks
    mov [R + rec.masks], al
    in al, 0xA1
    mov [R + rec.masks + 1], al
    ret

; --- The raw switch ----------------------------------------------------------------------------

rawStart:
    call takeConventional
    call saveMasks
    mov word [R + rec.picBases], 0x7008
    mov bx, 0x08
    call remapMaster
    call buildGdt
    mov edx, [R + rec.blockLinear]
    add edx, [imageHeader + 12]         ; the image's entry
    mov ebx, [R + rec.linear]
    jmp rawToPm

rawToPm:                                ; EDX: the 32-bit entry; interrupts off
    cli
    mov [pmJump], edx
    o32 lgdt [R + rec.gdtr]
    o32 lidt [R + rec.idtrPm]
    mov eax, cr0
    or al, 1                            ; PE
    mov cr0, eax
    jmp far dword [cs:pmJump]

; Reached from the image through the 16-bit code descriptor, interrupts off: rec.rmSs/rmSp is
; the stack to take, rec.rmTarget where to go.
rawToRm16:
    mov ax, SEL_DATA16                  ; real-mode limits into the caches
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    mov eax, cr0
    and al, 0xFE
    mov cr0, eax
    jmp far [cs:rmJump]
rawToRmReal:
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    o32 lidt [R + rec.idtrRm]
    mov ss, [R + rec.rmSs]
    mov sp, [R + rec.rmSp]
    jmp [R + rec.rmTarget]

; --- VCPI --------------------------------------------------------------------------------------

vcpiStart:
    ; Page directory and tables in conventional memory: table 0 from the server for the first
    ; 4 MB, then one per 4 MB up to the block's end, each mapping its pages to themselves.
    mov eax, [R + rec.blockLinear]
    add eax, [R + rec.blockBytes]
    add eax, 0x3FFFFF
    shr eax, 22
    mov [pageTables], ax
    inc ax
    shl ax, 8                           ; pages to paragraphs
    add ax, 0xFF                        ; for the alignment
    mov bx, ax
    mov ah, 0x48                        ; allocate memory
    int 0x21
    jc .noMemory
    add ax, 0xFF
    xor al, al                          ; 4 KB aligned
    mov [pageDirSeg], ax
    mov cx, [pageTables]
    inc cx
.zero:
    mov es, ax
    push cx
    xor di, di
    mov cx, 1024
    xor eax, eax
    rep stosd
    pop cx
    mov ax, es
    add ax, 0x100
    loop .zero
    mov ax, [pageDirSeg]
    add ax, 0x100
    mov es, ax
    xor di, di
    mov si, R + rec.gdt + SEL_VCPI
    mov ax, 0xDE01                      ; get protected-mode interface
    int 0x67
    test ah, ah
    jnz .noMemory
    mov [R + rec.vcpiEntry], ebx
    mov word [R + rec.vcpiSel], SEL_VCPI
    mov [firstFreeEntry], di
    ; The block's pages map to themselves.
    mov ebx, [R + rec.blockLinear]
    shr ebx, 12
    mov ecx, [R + rec.blockLinear]
    add ecx, [R + rec.blockBytes]
    shr ecx, 12
.map:
    mov eax, ebx
    shr eax, 10                         ; the table
    shl ax, 8
    add ax, [pageDirSeg]
    add ax, 0x100
    mov es, ax
    mov edi, ebx
    and edi, 0x3FF
    shl di, 2
    cmp ebx, 0x400
    jae .free
    cmp di, [firstFreeEntry]            ; the server's own mapping of the first megabyte
    jb .noMemory
.free:
    mov eax, ebx
    shl eax, 12
    or al, 7                            ; present, writable, user
    mov [es:di], eax
    inc ebx
    cmp ebx, ecx
    jb .map
    ; The directory: each table at its physical address.
    mov es, [pageDirSeg]
    xor si, si
.dir:
    mov cx, [pageDirSeg]
    add cx, 0x100
    mov ax, si
    shl ax, 8
    add cx, ax
    shr cx, 8                           ; its page number below 1 MB
    mov ax, 0xDE06                      ; physical address of a page in the first MB
    int 0x67
    and dx, 0xF000
    or dl, 7
    mov di, si
    shl di, 2
    mov [es:di], edx
    inc si
    cmp si, [pageTables]
    jb .dir
    mov cx, [pageDirSeg]
    shr cx, 8
    mov ax, 0xDE06
    int 0x67
    and edx, 0xFFFFF000
    mov [R + rec.switchCr3], edx

    call takeConventional
    call saveMasks
    mov ax, 0xDE0A                      ; get 8259 vector mappings: BX master, CX slave
    int 0x67
    mov [R + rec.picBases], bl
    mov [R + rec.picBases + 1], cl
    mov [vcpiSlaveBase], cx
    cmp bl, 0x08
    jne .mapped                         ; already clear of the exceptions
    call remapMaster
    mov bx, MASTER_BASE
    mov cx, [vcpiSlaveBase]
    mov ax, 0xDE0B                      ; set 8259 vector mappings
    int 0x67
.mapped:
    call buildGdt
    mov eax, [R + rec.linear]
    lea edx, [eax + rec.gdtr]
    mov [R + rec.switchGdtr], edx
    lea edx, [eax + rec.idtrPm]
    mov [R + rec.switchIdtr], edx
    mov word [R + rec.switchLdt], 0
    mov word [R + rec.switchTr], SEL_TSS
    mov word [R + rec.switchCs], SEL_CODE
    mov edx, [R + rec.blockLinear]
    add edx, [imageHeader + 12]
    mov ebx, [R + rec.linear]
    jmp vcpiToPm
.noMemory:
    mov dx, msgVcpi
    jmp failEarly

vcpiToPm:                               ; EDX: the 32-bit entry, EBX passed on
    cli
    mov [R + rec.switchEip], edx
    and byte [R + rec.gdt + SEL_TSS + 5], ~0x02 ; the task state must not be marked busy
    mov esi, [R + rec.linear]
    add esi, rec.switchCr3
    mov ax, 0xDE0C                      ; switch to protected mode
    int 0x67

toPm:
    cmp byte [R + rec.kind], LOADER_VCPI
    je vcpiToPm
    jmp rawToPm

; --- Real-mode services of the running image ---------------------------------------------------

; A real-mode interrupt for the image: the registers from the record, the caller's interrupt
; flag, the results and flags back into the record.
rmCall:
    push word [R + rec.callerFlags]
    popf
    mov eax, [R + rec.intNo]
    cmp eax, 0x100
    jae .back
    xor bx, bx
    mov fs, bx
    mov bx, ax
    shl bx, 2
    mov eax, [fs:bx]
    mov [rmVector], eax
    mov es, [R + rec.regsEs]
    mov eax, [R + rec.regs]
    mov ebx, [R + rec.regs + 4]
    mov ecx, [R + rec.regs + 8]
    mov edx, [R + rec.regs + 12]
    mov esi, [R + rec.regs + 16]
    mov edi, [R + rec.regs + 20]
    push word [R + rec.regsDs]
    pop ds
    pushf
    call far [cs:rmVector]
    pushf
    push ds
    push cs
    pop ds
    mov [R + rec.regs], eax
    mov [R + rec.regs + 4], ebx
    mov [R + rec.regs + 8], ecx
    mov [R + rec.regs + 12], edx
    mov [R + rec.regs + 16], esi
    mov [R + rec.regs + 20], edi
    pop word [R + rec.regsDs]
    mov [R + rec.regsEs], es
    pop word [R + rec.regsFlags]
    mov word [R + rec.regsFlags + 2], 0
.back:
    cli
    mov edx, [R + rec.pmCallReturn]
    mov ebx, [R + rec.linear]
    jmp toPm

; IRQ n arriving in real mode: up to the image's routine when it has one, else on to the vector
; that was there before.
%assign n 0
%rep 16
rmIrq %+ n:
    push ax
    mov al, n
    jmp rmIrqCommon
%assign n n + 1
%endrep

rmIrqCommon:
    push bx
    push ds
    mov bx, cs
    mov ds, bx
    movzx bx, al
    shl bx, 2
    cmp dword [R + rec.handler + bx], 0
    jne .up
    pushf
    call far [R + rec.chain + bx]
    pop ds
    pop bx
    pop ax
    iret
.up:
    ; A spurious IRQ 7 or 15 (its in-service bit clear) gets no routine and no EOI from it; the
    ; second controller's still needs the master's EOI.
    cmp al, 7
    je .check7
    cmp al, 15
    jne .real
    mov al, 0x0B                        ; OCW3: read the in-service register
    out 0xA0, al
    in al, 0xA0
    test al, 0x80
    jnz .real
    mov al, 0x20                        ; non-specific EOI to the master only
    out 0x20, al
    jmp .spurious
.check7:
    mov al, 0x0B                        ; OCW3: read the in-service register
    out 0x20, al
    in al, 0x20
    test al, 0x80
    jnz .real
.spurious:
    pop ds
    pop bx
    pop ax
    iret
.real:
    shr bx, 2
    mov [R + rec.upIrq], bx
    pop ds
    pop bx
    pop ax
    pushad
    push ds
    push es
    push fs
    push gs
    mov ax, cs
    mov ds, ax
    mov [R + rec.upSs], ss
    mov [R + rec.upSp], sp
    mov edx, [R + rec.pmUpcall]
    mov ebx, [R + rec.linear]
    jmp toPm

rmUpReturn:                             ; the stack is the one the IRQ came in on
    pop gs
    pop fs
    pop es
    pop ds
    popad
    iret

; The way out, from the image: the 8259s and the vectors as they were, the memory freed, the
; errorlevel.
rmExit:
    cli
    mov al, [R + rec.masks]
    out 0x21, al
    mov al, [R + rec.masks + 1]
    out 0xA1, al
    cmp byte [R + rec.kind], LOADER_DPMI
    je .dos
    mov bl, [R + rec.picBases]
    cmp bl, 0x08
    je .unmap
    cmp byte [R + rec.kind], LOADER_VCPI
    je .dos                             ; the server's mapping was never changed
.unmap:
    call unmapMaster
    cmp byte [R + rec.kind], LOADER_VCPI
    jne .dos
    mov bx, 0x08
    mov cx, [vcpiSlaveBase]
    mov ax, 0xDE0B                      ; set 8259 vector mappings: back as they were
    int 0x67
.dos:
    sti
    call freeXms
    mov al, [R + rec.exitCode]
    mov ah, 0x4C                        ; terminate with return code
    int 0x21

%include "dpmi.inc"

rmIrqTable:
%assign n 0
%rep 16
    dw rmIrq %+ n
%assign n n + 1
%endrep

align 4
pmJump:     dd 0
            dw SEL_CODE
rmJump:     dw rawToRmReal, 0

msgCpu:     db "gf1play needs a 386 or later.", 13, 10, "$"
msgV86:     db "gf1play: the processor is in virtual 8086 mode and neither a DPMI host nor a", 13, 10
            db "VCPI server (EMM386, QEMM) offers protected mode.", 13, 10, "$"
msgNoXms:   db "gf1play needs an XMS driver (HIMEM.SYS), a VCPI server (EMM386) or a DPMI host.", 13, 10, "$"
msgVcpiXms: db "gf1play: the VCPI server has no XMS driver beside it (HIMEM.SYS).", 13, 10, "$"
msgXmsSmall: db "gf1play: not enough extended memory (XMS) for the program.", 13, 10, "$"
msgOwnFile: db "gf1play: cannot read its own program file.", 13, 10, "$"
msgVcpi:    db "gf1play: the VCPI server refused the switch to protected mode.", 13, 10, "$"

textEnd:
STUB_FILE_BYTES equ textEnd - start + 32

absolute textEnd
alignb 16
bssStart:
R:          resb rec_size
imageHeader: resd 4                     ; magic, file bytes, memory bytes, entry
fileHandle: resw 1
xmsEntry:   resd 1
xmsHandle:  resw 1
lockedFlag: resb 1
lockedLinear: resd 1
moveStart:  resd 1
alignb 4
moveLength:       resd 1                ; XMS move record
moveSourceHandle: resw 1
moveSourceOffset: resd 1
moveDestHandle:   resw 1
moveDestOffset:   resd 1
rmVector:   resd 1
savedMasterVectors: resd 8
pageDirSeg: resw 1
pageTables: resw 1
firstFreeEntry: resw 1
vcpiSlaveBase: resw 1
dpmiEntry:  resd 1
dpmiFlat:   resd 1
            resw 1
dpmiDest:   resd 1
dpmiCallAx: resw 1
dpmiCallCx: resw 1
alignb 4
dpmiInfo:   resb 0x30
alignb 16
tss:        resb 0x68
alignb 16
transfer:   resb TRANSFER_BYTES
bssEnd:
rmStack:    resb RM_STACK_BYTES
stackTop:
STUB_MEMORY_END:

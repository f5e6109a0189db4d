; The 32-bit image's own start and its half of every mode switch: the header the stub reads, the
; relocation of the image to where it was loaded, the interrupt table, the interrupt and exception
; entries, calls of real-mode interrupts, IRQ hooking, the way out, and memcpy/memset.
; Linked at 0 and relocated by _start; EBX holds the loader's record on entry.
bits 32
%include "record.inc"

IRQ_STACK_BYTES   equ 0x4000
FAULT_STACK_BYTES equ 0x1000
MAIN_STACK_BYTES  equ 0x10000
FPU_STATE_BYTES   equ 108

section .note.GNU-stack noalloc noexec nowrite progbits

extern dosMain, pmFault
extern __rel_start, __rel_end, __bss_start, __image_end, __file_end
extern __init_array_start, __init_array_end

section .header progbits alloc exec
    db "GF32"
    dd __file_end                       ; what the file must hold
    dd __image_end                      ; what the image takes in memory, bss and stacks included
    dd _start

section .text

global _start
_start:
    cli
    ; Nothing absolute works before the relocation; the data selector first.
    mov ebp, [cs:ebx + rec.blockLinear] ; the image's address: it was linked at 0
    mov dx, SEL_DATA
    cmp byte [cs:ebx + rec.kind], LOADER_DPMI
    jne .segments
    mov dx, [cs:ebx + rec.dpmiData]
.segments:
    mov ds, dx
    mov es, dx
    mov fs, dx
    mov gs, dx
    mov ss, dx
    lea esp, [ebp + mainStackTop]
    push dword 0x00000002               ; flags as real mode may leave them: NT set would make
    popfd                               ; an iretd a task return
    cld
    ; DOS and XMS leave the memory beyond the file as they found it (a run before may have left
    ; its data there). Before the relocation, which also moves these instructions' addresses.
    lea edi, [ebp + __bss_start]
    lea ecx, [ebp + __image_end]
    sub ecx, edi
    xor eax, eax
    rep stosb
    lea esi, [ebp + __rel_start]
    lea edi, [ebp + __rel_end]
.relocate:
    cmp esi, edi
    jae .relocated
    mov eax, [esi]                      ; Elf32_Rel: offset; the build lets only R_386_RELATIVE in
    add [ebp + eax], ebp
    add esi, 8
    jmp .relocate
.relocated:
    mov [pmRecord], ebx
    mov [dataSel], dx
    mov [loadBase], ebp
    mov dword [ebx + rec.pmCallReturn], pmCallReturn
    mov dword [ebx + rec.pmUpcall], pmUpcall
    cmp byte [ebx + rec.kind], LOADER_DPMI
    je .dpmi
    call buildIdt
    lidt [ebx + rec.idtrPm]
    jmp .run
.dpmi:
    call dpmiSetup
.run:
    fninit
    sti
    mov esi, __init_array_start
.constructors:
    cmp esi, __init_array_end
    jae .main
    call [esi]
    add esi, 4
    jmp .constructors
.main:
    call dosMain
    push eax
    call pmExit

; The interrupt table: the exceptions, IRQ 0-7 where the master now sends them, IRQ 8-15.
buildIdt:
    xor ecx, ecx
.gate:
    mov eax, excUnknown
    cmp ecx, 32
    jae .notException
    mov eax, [excTable + ecx * 4]
.notException:
    movzx edx, byte [ebx + rec.picBases]
    cmp dl, 0x08
    jne .master
    mov dl, MASTER_BASE
.master:
    mov esi, ecx
    sub esi, edx
    cmp esi, 8
    jae .notMaster
    mov eax, [irqTable + esi * 4]
.notMaster:
    movzx edx, byte [ebx + rec.picBases + 1]
    mov esi, ecx
    sub esi, edx
    cmp esi, 8
    jae .notSlave
    mov eax, [irqTable + 32 + esi * 4]
.notSlave:
    mov [idt + ecx * 8], ax
    mov word [idt + ecx * 8 + 2], SEL_CODE
    mov word [idt + ecx * 8 + 4], 0x8E00 ; present 32-bit interrupt gate
    shr eax, 16
    mov [idt + ecx * 8 + 6], ax
    inc ecx
    cmp ecx, 256
    jb .gate
    mov word [ebx + rec.idtrPm], 256 * 8 - 1
    mov dword [ebx + rec.idtrPm + 2], idt
    ret

; --- Switching to real mode and back ------------------------------------------------------------

; Interrupts off, EBX the record, rmTarget/rmSs/rmSp set.
toRm:
    cmp byte [ebx + rec.kind], LOADER_VCPI
    je .vcpi
    movzx eax, word [ebx + rec.rawToRmAt]
    mov [farToRm], eax
    mov word [farToRm + 4], SEL_CODE16
    jmp far [farToRm]
.vcpi:
    ; The frame of an iret to V86 mode, below the server's far return.
    lea esp, [ebx + rec.frameTop]
    movzx eax, word [ebx + rec.stubSeg]
    push eax                            ; gs
    push eax                            ; fs
    push eax                            ; ds
    push eax                            ; es
    movzx ecx, word [ebx + rec.rmSs]
    push ecx
    movzx ecx, word [ebx + rec.rmSp]
    push ecx
    push dword 0x00000002               ; eflags: interrupts stay off
    push eax                            ; cs
    movzx ecx, word [ebx + rec.rmTarget]
    push ecx                            ; eip
    mov ax, 0xDE0C                      ; switch to V86 mode
    call far [ebx + rec.vcpiEntry]

; void pmRealInt(uint32_t vector, gf1::dos::Regs* regs): the interrupt in real mode with the
; record's registers and the caller's interrupt flag; the registers and flags come back.
; A vector of 0x100 or more makes the round trip without an interrupt.
global pmRealInt
pmRealInt:
    push ebp
    push ebx
    push esi
    push edi
    pushfd
    cli
    mov ebx, [pmRecord]
    mov eax, [esp + 24]
    mov [ebx + rec.intNo], eax
    mov eax, [esp]
    mov [ebx + rec.callerFlags], eax
    mov esi, [esp + 28]
    lea edi, [ebx + rec.regs]
    mov ecx, 8
    rep movsd
    cmp byte [ebx + rec.kind], LOADER_DPMI
    je dpmiRealInt
    mov [ebx + rec.pmEsp], esp
    mov ax, [ebx + rec.rmCallAt]
    mov [ebx + rec.rmTarget], ax
    mov ax, [ebx + rec.stubSeg]
    mov [ebx + rec.rmSs], ax
    mov ax, [ebx + rec.rmStackAt]
    mov [ebx + rec.rmSp], ax
    jmp toRm

pmCallReturn:                           ; from the stub, interrupts off
    mov ax, [cs:dataSel]
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    mov ebx, [pmRecord]
    mov esp, [ebx + rec.pmEsp]
callDone:
    cld
    mov edi, [esp + 28]
    lea esi, [ebx + rec.regs]
    mov ecx, 8
    rep movsd
    popfd
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret

; An IRQ that came in during real mode and has a routine here.
pmUpcall:
    mov ax, [cs:dataSel]
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    mov esp, irqStackTop
    push dword 0x00000002
    popfd
    sub esp, FPU_STATE_BYTES
    fnsave [esp]
    mov ebx, [pmRecord]
    mov eax, [ebx + rec.upIrq]
    call [ebx + rec.handler + eax * 4]
    frstor [esp]
    cli
    mov ebx, [pmRecord]
    mov ax, [ebx + rec.rmUpReturnAt]
    mov [ebx + rec.rmTarget], ax
    mov ax, [ebx + rec.upSs]
    mov [ebx + rec.rmSs], ax
    mov ax, [ebx + rec.upSp]
    mov [ebx + rec.rmSp], ax
    jmp toRm

; --- Interrupts in protected mode ---------------------------------------------------------------

%assign n 0
%rep 16
irq %+ n:
    push dword n
    jmp irqCommon
%assign n n + 1
%endrep

irqCommon:
    pushad
    push ds
    push es
    push fs
    push gs
    mov ax, [cs:dataSel]
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    cld
    mov ebx, [pmRecord]
    mov ecx, [esp + 48]                 ; the IRQ
    mov eax, [ebx + rec.handler + ecx * 4]
    test eax, eax
    jz .reflect
    ; A spurious IRQ 7 or 15 (in-service bit clear) gets no routine; for 15 the master its EOI.
    cmp ecx, 7
    je .check7
    cmp ecx, 15
    jne .call
    mov al, 0x0B                        ; OCW3: read the in-service register
    out 0xA0, al
    in al, 0xA0
    test al, 0x80
    jnz .reload
    mov al, 0x20                        ; non-specific EOI
    out 0x20, al
    jmp .done
.check7:
    mov al, 0x0B
    out 0x20, al
    in al, 0x20
    test al, 0x80
    jz .done
.reload:
    mov eax, [ebx + rec.handler + ecx * 4]
.call:
    ; The routine runs on a stack of its own (a DPMI host's may not be flat) with the
    ; interrupted code's x87 state saved: 64-bit moves may go through the FPU.
    mov esi, ss
    mov edi, esp
    mov dx, ds
    mov ss, dx
    mov esp, irqStackTop
    push esi
    push edi
    sub esp, FPU_STATE_BYTES
    fnsave [esp]
    call eax
    frstor [esp]
    add esp, FPU_STATE_BYTES
    pop edi
    pop esi
    mov ss, si
    mov esp, edi
    jmp .done
.reflect:
    ; Nobody here wants it: the real-mode vector it had before, as if the program were not here.
    movzx eax, byte [ebx + rec.picBases]
    cmp ecx, 8
    jb .vector
    movzx eax, byte [ebx + rec.picBases + 1]
    sub ecx, 8
.vector:
    add eax, ecx
    push reflectRegs
    push eax
    call pmRealInt
    add esp, 8
.done:
    pop gs
    pop fs
    pop es
    pop ds
    popad
    add esp, 4
    iretd

; --- Exceptions -----------------------------------------------------------------------------

%assign n 0
%rep 32
exc %+ n:
%if n = 8 || (n >= 10 && n <= 14) || n = 17
%else
    push dword 0                        ; no error code from the processor
%endif
    push dword n
    jmp excCommon
%assign n n + 1
%endrep
excUnknown:
    push dword 0
    push dword 0xFF
    jmp excCommon

; The register dump and the way out are the program's (pmFault); a fault on that way ends the
; program at once.
excCommon:
    pushad
    push ds
    push es
    push fs
    push gs
    mov ax, [cs:dataSel]
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov esi, esp
    mov ecx, ss
    mov ss, ax
    cmp byte [faulting], 0
    jne .again
    mov byte [faulting], 1
    mov esp, faultStackTop
    cld
    push esi
    call pmFault
.again:
    mov esp, faultStackTop
    push dword 3
    call pmExit

; --- IRQ hooking and the way out ---------------------------------------------------------------

; void pmSetIrq(uint32_t irq, void (*routine)()): the routine on the IRQ, 0 to give it back.
; A line of the second 8259 also gets the stub's real-mode entry on its vector while hooked (the
; master's vectors have it while the program runs).
global pmSetIrq
pmSetIrq:
    push ebx
    push esi
    pushfd
    cli
    mov ebx, [pmRecord]
    mov ecx, [esp + 16]
    and ecx, 15
    mov edx, [esp + 20]
    cmp byte [ebx + rec.kind], LOADER_DPMI
    je dpmiSetIrq
    cmp ecx, 8
    jb .store
    movzx esi, byte [ebx + rec.picBases + 1]
    add esi, ecx
    lea esi, [esi * 4 - 8 * 4]          ; the real-mode vector's place
    test edx, edx
    jz .unhook
    cmp dword [ebx + rec.handler + ecx * 4], 0
    jne .store
    mov eax, [esi]
    mov [ebx + rec.chain + ecx * 4], eax
    movzx eax, word [ebx + rec.stubSeg]
    shl eax, 16
    mov ax, [ebx + rec.rmIrqAt + ecx * 2]
    mov [esi], eax
    jmp .store
.unhook:
    cmp dword [ebx + rec.handler + ecx * 4], 0
    je .store
    mov eax, [ebx + rec.chain + ecx * 4]
    mov [esi], eax
.store:
    mov [ebx + rec.handler + ecx * 4], edx
    popfd
    pop esi
    pop ebx
    ret

; [[noreturn]] void pmExit(uint32_t errorlevel): every IRQ given back, then the stub restores
; the 8259s and the vectors, frees the memory and ends the program.
global pmExit
pmExit:
    cli
    mov eax, [esp + 4]
    mov esp, faultStackTop
    push eax
    mov ebx, [pmRecord]
    mov [ebx + rec.exitCode], ax
    xor esi, esi
.unhook:
    push dword 0
    push esi
    call pmSetIrq
    add esp, 8
    inc esi
    cmp esi, 16
    jb .unhook
    cli
    mov ebx, [pmRecord]
    cmp byte [ebx + rec.kind], LOADER_DPMI
    je dpmiExit
    mov ax, [ebx + rec.rmExitAt]
    mov [ebx + rec.rmTarget], ax
    mov ax, [ebx + rec.stubSeg]
    mov [ebx + rec.rmSs], ax
    mov ax, [ebx + rec.rmStackAt]
    mov [ebx + rec.rmSp], ax
    jmp toRm

%include "dpmi32.inc"

; --- Memory routines the compiler calls ----------------------------------------------------------

global memcpy, memmove, memset
memcpy:
memmove:
    push esi
    push edi
    mov edi, [esp + 12]
    mov esi, [esp + 16]
    mov ecx, [esp + 20]
    cmp edi, esi
    jbe .forward
    lea eax, [esi + ecx]
    cmp edi, eax
    jae .forward
    lea esi, [esi + ecx - 1]
    lea edi, [edi + ecx - 1]
    std
    rep movsb
    cld
    jmp .done
.forward:
    mov edx, ecx
    shr ecx, 2
    rep movsd
    mov ecx, edx
    and ecx, 3
    rep movsb
.done:
    mov eax, [esp + 12]
    pop edi
    pop esi
    ret

memset:
    push edi
    mov edi, [esp + 8]
    movzx eax, byte [esp + 12]
    mov ecx, [esp + 16]
    imul eax, eax, 0x01010101
    mov edx, ecx
    shr ecx, 2
    rep stosd
    mov ecx, edx
    and ecx, 3
    rep stosb
    mov eax, [esp + 8]
    pop edi
    ret

section .data
align 4
excTable:
%assign n 0
%rep 32
    dd exc %+ n
%assign n n + 1
%endrep
irqTable:
%assign n 0
%rep 16
    dd irq %+ n
%assign n n + 1
%endrep

section .bss
align 4
global pmRecord
pmRecord:    resd 1
loadBase:    resd 1
dataSel:     resw 1
faulting:    resb 1
alignb 4
farToRm:     resd 1
             resw 1
alignb 4
reflectRegs: resb 32
dpmiOld:     resd 16 * 2                ; DPMI: the protected-mode vectors before, offset and selector
alignb 8
idt:         resb 256 * 8
alignb 16
irqStack:    resb IRQ_STACK_BYTES
irqStackTop:
faultStack:  resb FAULT_STACK_BYTES
faultStackTop:
mainStack:   resb MAIN_STACK_BYTES
mainStackTop:

; The .COM start-up and the few routines C++ cannot express in real mode: unreal mode, calls of
; DOS/BIOS interrupts and of the XMS driver, the hardware interrupt entry, the break and
; critical-error handlers, and memory copy and fill with 32-bit addressing.
;
; The C++ code is GCC's -m16 output: 32-bit code run in a 16-bit segment, so a call pushes a
; 32-bit return address (o32 call / o32 ret) and pointers are 32-bit offsets from DS = SS = CS.

bits 16

section .note.GNU-stack noalloc noexec nowrite progbits

extern dosMain
extern __bss_start, __bss_end, __init_array_start, __init_array_end

section .startup progbits alloc exec
global _start
_start:
    cld
    ; Plain 16-bit addressing is enough while the image is still inside the segment.
    mov di, __bss_start
    mov cx, __bss_end
    sub cx, di
    xor al, al
    rep stosb
    and esp, 0xFFFF

    ; Unreal mode needs the processor's own real mode; under a V86 monitor the switch would trap.
    smsw ax
    test al, 1
    jnz .v86
    call enterUnreal

    mov esi, __init_array_start
.ctors:
    cmp esi, __init_array_end
    jae .ctorsDone
    mov eax, [esi]
    push esi
    o32 call eax
    pop esi
    add esi, 4
    jmp .ctors
.ctorsDone:
    call dword dosMain
    mov ah, 0x4C                        ; terminate with return code
    int 0x21

.v86:
    mov dx, v86Message
    mov ah, 0x09                        ; print string
    int 0x21
    mov ax, 0x4C01
    int 0x21

v86Message: db "gf1play needs the processor in real mode: start it without EMM386 or", 13, 10
            db "another memory manager, outside Windows.", 13, 10, "$"

; Loads every data segment register once in protected mode with a 4 GB limit and returns to real
; mode: the limits stay in the descriptor caches, while the segment values go back to the
; program's own, so 32-bit offsets reach all memory. The B bit stays clear, so the stack is
; still addressed through SP.
enterUnreal:
    pushf
    cli
    xor eax, eax
    mov ax, cs
    shl eax, 4
    add eax, gdt
    mov [gdtr + 2], eax
    o32 lgdt [gdtr]
    mov eax, cr0
    or al, 1
    mov cr0, eax
    jmp short .pm
.pm:
    mov bx, 8
    mov ds, bx
    mov es, bx
    mov fs, bx
    mov gs, bx
    mov ss, bx
    and al, 0xFE
    mov cr0, eax
    jmp short .rm
.rm:
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov fs, ax
    mov gs, ax
    mov ss, ax
    popf
    ret

align 8
gdt:    dq 0
        dw 0xFFFF, 0x0000               ; limit 15..0, base 15..0
        db 0x00, 0x92, 0x8F, 0x00       ; base 23..16, present data RW, 4 KB granular, base 31..24
gdtr:   dw 15
        dd 0

section .text

; void dosExit(uint32_t status): ends the program with the status as errorlevel.
global dosExit
dosExit:
    mov eax, [esp + 4]
    mov ah, 0x4C
    int 0x21

; void callNN(DosRegs* r): the registers from the record, the interrupt (or the XMS driver's far
; entry), the registers and flags back into the record. The record is reached through EBP, that
; is through SS, which stays the program's segment while DS is the record's own value.
;   0 eax, 4 ebx, 8 ecx, 12 edx, 16 esi, 20 edi, 24 ds, 26 es, 28 flags
%macro REGCALL 2
global %1
%1:
    push ebp
    mov ebp, esp
    push ebx
    push esi
    push edi
    push ds
    push es
    mov ebp, [ebp + 8]
    mov ax, [ebp + 26]
    mov es, ax
    mov eax, [ebp + 0]
    mov ebx, [ebp + 4]
    mov ecx, [ebp + 8]
    mov edx, [ebp + 12]
    mov esi, [ebp + 16]
    mov edi, [ebp + 20]
    push ebp
    mov ds, [ebp + 24]
    %2
    pop ebp
    pushfd
    mov [ebp + 0], eax
    mov [ebp + 4], ebx
    mov [ebp + 8], ecx
    mov [ebp + 12], edx
    mov [ebp + 16], esi
    mov [ebp + 20], edi
    mov [ebp + 24], ds
    mov [ebp + 26], es
    pop eax
    mov [ebp + 28], eax
    pop es
    pop ds
    pop edi
    pop esi
    pop ebx
    pop ebp
    o32 ret
%endmacro

REGCALL dosInt21, int 0x21
REGCALL dosInt16, int 0x16
REGCALL dosInt2F, int 0x2F
REGCALL dosXmsCall, call far [cs:dosXmsEntry]

global dosXmsEntry
dosXmsEntry: dd 0

; uint32_t dosPeek32(uint32_t segment, uint32_t offset): a dword anywhere below 1 MB.
global dosPeek32
dosPeek32:
    push es
    mov eax, [esp + 6]
    mov es, ax
    mov ecx, [esp + 10]
    mov eax, [es:ecx]
    pop es
    o32 ret

; The hardware interrupt entry: all registers saved, DS/ES the program's, a stack of its own (the
; interrupted code may be running on a DOS or BIOS stack), then the routine the driver gave.
global dosIrqStub, dosIrqRoutine
dosIrqStub:
    pushad
    push ds
    push es
    push fs
    push gs
    mov ax, cs
    mov ds, ax
    mov es, ax
    mov [irqSavedEsp], esp
    mov [irqSavedSs], ss
    mov ss, ax
    mov esp, irqStackTop
    cld
    mov eax, [dosIrqRoutine]
    o32 call eax
    mov ss, [irqSavedSs]
    mov esp, [irqSavedEsp]
    pop gs
    pop fs
    pop es
    pop ds
    popad
    iret

; Ctrl-Break / Ctrl-C (int 23h): the foreground ends playback as with Esc; returning with iret
; lets DOS carry on with the call it was in.
global dosBreakStub
dosBreakStub:
    mov byte [cs:dosBreakFlag], 1
    iret

; Critical error (int 24h): the call fails (AL = 3) instead of the Abort/Retry/Fail prompt, and
; playback ends like Esc.
global dosCriticalStub
dosCriticalStub:
    mov byte [cs:dosBreakFlag], 1
    mov al, 3
    iret

; void* memcpy/memmove/memset with 32-bit addressing: module data lies above the first 64 KB.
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
    a32 rep movsb
    cld
    jmp .done
.forward:
    a32 rep movsb
.done:
    mov eax, [esp + 12]
    pop edi
    pop esi
    o32 ret

memset:
    push edi
    mov edi, [esp + 8]
    mov eax, [esp + 12]
    mov ecx, [esp + 16]
    a32 rep stosb
    mov eax, [esp + 8]
    pop edi
    o32 ret

section .bss
align 4
global dosBreakFlag
dosBreakFlag: resb 4
dosIrqRoutine: resd 1
irqSavedEsp: resd 1
irqSavedSs: resw 1
alignb 16
irqStack: resb 2048
irqStackTop:

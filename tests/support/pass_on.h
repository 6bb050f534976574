// Stand-ins for the C library's calls that only choose which function takes
// the call, with the caller's arguments, and jump to it with the caller's
// return address left in place: the call goes on as if made straight from
// where it was.
//
// Why: ThreadSanitizer watches the descriptor a call names, unless the call
// comes from a library it is told to pass over (tests/sanitizer/tsan.supp),
// which it knows by the return address. GLib, fontconfig and WebKit open,
// write and close descriptors unwatched then; a call of theirs that reached it
// from a stand-in in a test program would count as the test program's, and be
// taken to race with whoever gets the number next.
#pragma once

#if defined(__x86_64__)
// The argument registers are kept across the choice; pushing three leaves the
// stack aligned for the call as the ABI wants it. A variadic callee (open)
// reads %al only to decide whether to save the vector registers, which is
// harmless either way.
#define QV_TEST_PASS_ON(Result, name, parameters, arguments, taker) \
    asm(".pushsection .text\n"                                       \
        ".globl " #name "\n"                                         \
        ".type " #name ", @function\n"                               \
        #name ":\n"                                                  \
        ".cfi_startproc\n"                                           \
        "push %rdi\n"                                                \
        ".cfi_adjust_cfa_offset 8\n"                                 \
        "push %rsi\n"                                                \
        ".cfi_adjust_cfa_offset 8\n"                                 \
        "push %rdx\n"                                                \
        ".cfi_adjust_cfa_offset 8\n"                                 \
        "call " #taker "\n"                                          \
        "pop %rdx\n"                                                 \
        ".cfi_adjust_cfa_offset -8\n"                                \
        "pop %rsi\n"                                                 \
        ".cfi_adjust_cfa_offset -8\n"                                \
        "pop %rdi\n"                                                 \
        ".cfi_adjust_cfa_offset -8\n"                                \
        "jmp *%rax\n"                                                \
        ".cfi_endproc\n"                                             \
        ".size " #name ", .-" #name "\n"                             \
        ".popsection\n");
// The same for a call of four arguments (openat): four pushes and eight bytes
// more keep the stack aligned.
#define QV_TEST_PASS_ON_4(Result, name, parameters, arguments, taker) \
    asm(".pushsection .text\n"                                         \
        ".globl " #name "\n"                                           \
        ".type " #name ", @function\n"                                 \
        #name ":\n"                                                    \
        ".cfi_startproc\n"                                             \
        "push %rdi\n"                                                  \
        ".cfi_adjust_cfa_offset 8\n"                                   \
        "push %rsi\n"                                                  \
        ".cfi_adjust_cfa_offset 8\n"                                   \
        "push %rdx\n"                                                  \
        ".cfi_adjust_cfa_offset 8\n"                                   \
        "push %rcx\n"                                                  \
        ".cfi_adjust_cfa_offset 8\n"                                   \
        "sub $8, %rsp\n"                                               \
        ".cfi_adjust_cfa_offset 8\n"                                   \
        "call " #taker "\n"                                            \
        "add $8, %rsp\n"                                               \
        ".cfi_adjust_cfa_offset -8\n"                                  \
        "pop %rcx\n"                                                   \
        ".cfi_adjust_cfa_offset -8\n"                                  \
        "pop %rdx\n"                                                   \
        ".cfi_adjust_cfa_offset -8\n"                                  \
        "pop %rsi\n"                                                   \
        ".cfi_adjust_cfa_offset -8\n"                                  \
        "pop %rdi\n"                                                   \
        ".cfi_adjust_cfa_offset -8\n"                                  \
        "jmp *%rax\n"                                                  \
        ".cfi_endproc\n"                                               \
        ".size " #name ", .-" #name "\n"                               \
        ".popsection\n");
#define QV_TEST_PASS_ON_HERE 1
#else
// Elsewhere the call is passed on from the stand-in, and ThreadSanitizer takes
// it for the test program's.
#define QV_TEST_PASS_ON(Result, name, parameters, arguments, taker)    \
    extern "C" Result name parameters                                 \
    {                                                                 \
        using Function = Result(*) parameters;                        \
        return reinterpret_cast<Function>(taker arguments) arguments; \
    }
#define QV_TEST_PASS_ON_HERE 0
#endif

// What the host CPU offers beyond the build's baseline, for code built in two forms.
#pragma once

namespace gf1 {

inline bool cpuHasAvx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace gf1

# 32-bit Linux on this 64-bit machine: g++ -m32 (g++-multilib), linked
# statically so that no 32-bit libraries need be installed, and run under
# qemu-i386-static, since the kernel here may run no 32-bit processes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# -R 2G: the 2 GiB of address space that a 32-bit Windows process has, instead
# of the 4 GiB that qemu gives by default, so that what cannot be had there
# cannot be had here either.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static -R 2G)

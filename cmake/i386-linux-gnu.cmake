# Building for 32-bit x86 Linux with the host's GCC (Debian package g++-multilib), so that the
# solver's arithmetic is tested where size_t has 32 bits. The kernel may not run 32-bit programs
# itself, so tests run under qemu's user-mode emulator (Debian package qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_GLIBCXX_ASSERTIONS")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)

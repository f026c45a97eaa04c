# Linux: the Qt program. db/ and report/ take their *_posix.cc pieces.
set(QUASTOR_PLATFORM posix)
set(QUASTOR_OTHER_PLATFORM win32)

# The hardening a distribution package is expected to carry.
if(NOT QUASTOR_SANITIZE)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
endif()

find_package(Qt6 6.2 REQUIRED COMPONENTS Core Gui Widgets)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

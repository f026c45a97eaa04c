# Linux: the Qt program. os/, db/ and report/ take the pieces their lists name for POSIX.
set(QUASTOR_PLATFORM posix)

# The hardening a distribution package is expected to carry.
if(NOT QUASTOR_SANITIZE)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
endif()

find_package(Qt6 6.2 REQUIRED COMPONENTS Core Gui Widgets)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)

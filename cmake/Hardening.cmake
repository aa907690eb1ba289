# Debian's hardening for the Linux builds: the flags that
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on Debian 12
# (fortified C library calls, the stack protector, format checks, RELRO with
# BIND_NOW, PIE), so the packages are built as Debian builds its own; the
# packaging checks hold them against dpkg-buildflags. Sanitizer builds go
# without: their run-time library intercepts the same calls.
option(ROMLIST_HARDEN "Build with Debian's hardening flags (Linux)" ON)
if(ROMLIST_HARDEN AND NOT WIN32 AND NOT ROMLIST_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Fortified calls need the optimiser, which a Debug build goes without.
  add_compile_options(-Wdate-time $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>
                      -fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

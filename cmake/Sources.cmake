# The product's sources, by layer: the run and the database, the DOS rules,
# the host seam's shared pieces, and one back-end folder, picked here for
# the platform. Sets romlist_core_sources; `romlist_src` is the src folder.
if(WIN32)
  set(romlist_host_platform windows)
else()
  set(romlist_host_platform posix)
endif()
file(GLOB romlist_core_sources CONFIGURE_DEPENDS
  ${romlist_src}/catalogue/*.cpp
  ${romlist_src}/filearea/*.cpp
  ${romlist_src}/dos/*.cpp
  ${romlist_src}/host/*.cpp
  ${romlist_src}/host/${romlist_host_platform}/*.cpp)

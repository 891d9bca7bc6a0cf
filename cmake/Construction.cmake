# The compiler cache and the linker: how fast a build goes, never what it makes.

# ccache, told to give the same result to any clone of the tree: paths below the project's root are
# hashed relative to it, and the build folder is left out of the hash.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(_lanceur "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1
        "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${_lanceur})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_lanceur})
endif()

# lld (Debian's, from scripts/install-deps.sh) links faster than the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" QV_LIEUR_LLD)
if(QV_LIEUR_LLD)
    add_link_options(-fuse-ld=lld)
endif()

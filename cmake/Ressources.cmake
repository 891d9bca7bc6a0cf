# Resources of the programs. The French texts are the code's resource strings, gathered from the
# sources into a resource-string table linked into the executable; the translations come from the
# files of traductions/ ("<language identifier>.chaines"), packed into the resource module that sits
# next to the executable with the language file naming it.
set(QV_DOSSIER_TRADUCTIONS "${PROJECT_SOURCE_DIR}/traductions")
# The packer runs during the build: a sanitised build must not fail it over what it keeps at exit.
set(QV_EMPAQUETEUR ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:qv_empaqueteur>)

# The resource-string table of the *.h and *.cpp of the folders, packed as a program's own
# resources into <sortie>.
function(qv_table_chaines sortie)
    cmake_parse_arguments(QV "" "" "DOSSIERS" ${ARGN})
    set(_sources)
    foreach(_d ${QV_DOSSIERS})
        file(GLOB _f CONFIGURE_DEPENDS "${_d}/*.h" "${_d}/*.cpp")
        list(APPEND _sources ${_f})
    endforeach()
    add_custom_command(OUTPUT "${sortie}.drc"
        COMMAND ${QV_EMPAQUETEUR} drc "${sortie}.drc" ${_sources}
        DEPENDS qv_empaqueteur ${_sources}
        COMMENT "Table des chaînes de ressources ${sortie}.drc" VERBATIM)
    add_custom_command(OUTPUT "${sortie}"
        COMMAND ${QV_EMPAQUETEUR} programme "${sortie}" "${sortie}.drc"
        DEPENDS qv_empaqueteur "${sortie}.drc" VERBATIM)
endfunction()

# The resource module <module> built from the translation files, and the language file <lng>.
function(qv_module_ressources module lng)
    file(GLOB _traductions CONFIGURE_DEPENDS "${QV_DOSSIER_TRADUCTIONS}/*.chaines")
    add_custom_command(OUTPUT "${module}"
        COMMAND ${QV_EMPAQUETEUR} module "${module}" "${PROJECT_VERSION}" ${_traductions}
        DEPENDS qv_empaqueteur ${_traductions}
        COMMENT "Module de ressources ${module}" VERBATIM)
    add_custom_command(OUTPUT "${lng}"
        COMMAND ${QV_EMPAQUETEUR} lng "${lng}" "${module}" 1036
        DEPENDS qv_empaqueteur "${module}" VERBATIM)
endfunction()

# A program: its resource strings linked in, its resource module and language file next to it.
function(qv_ressources_programme cible)
    cmake_parse_arguments(QV "" "" "DOSSIERS" ${ARGN})
    set(_gen "${CMAKE_CURRENT_BINARY_DIR}/ressources_${cible}")
    file(MAKE_DIRECTORY "${_gen}")
    qv_table_chaines("${_gen}/${cible}.paquet" DOSSIERS ${QV_DOSSIERS})
    add_custom_command(OUTPUT "${_gen}/ressources.cpp"
        COMMAND ${QV_EMPAQUETEUR} incbin "${_gen}/ressources.cpp" "${_gen}/${cible}.paquet"
        DEPENDS qv_empaqueteur VERBATIM)
    set_source_files_properties("${_gen}/ressources.cpp" PROPERTIES GENERATED TRUE
        OBJECT_DEPENDS "${_gen}/${cible}.paquet")
    target_sources(${cible} PRIVATE "${_gen}/ressources.cpp")
    set(_dossier "${CMAKE_CURRENT_BINARY_DIR}")
    get_target_property(_sortie ${cible} RUNTIME_OUTPUT_DIRECTORY)
    if(_sortie)
        set(_dossier "${_sortie}")
    endif()
    qv_module_ressources("${_dossier}/${cible}.ressources" "${_dossier}/${cible}.lng")
    add_custom_target(${cible}_ressources DEPENDS "${_gen}/${cible}.paquet" "${_dossier}/${cible}.ressources"
        "${_dossier}/${cible}.lng")
    add_dependencies(${cible} ${cible}_ressources)
endfunction()

# For a test executable: the same files in a folder of their own (nothing next to the executable,
# so that its process keeps no language file), named to the tests by QV_RESSOURCES_TEST_PAQUET,
# QV_RESSOURCES_TEST_MODULE and QV_RESSOURCES_TEST_LNG, with the packer itself as QV_EMPAQUETEUR.
function(qv_ressources_tests cible)
    cmake_parse_arguments(QV "" "" "DOSSIERS" ${ARGN})
    set(_gen "${CMAKE_CURRENT_BINARY_DIR}/ressources_${cible}")
    file(MAKE_DIRECTORY "${_gen}")
    qv_table_chaines("${_gen}/programme.paquet" DOSSIERS ${QV_DOSSIERS})
    qv_module_ressources("${_gen}/programme.ressources" "${_gen}/programme.lng")
    add_custom_target(${cible}_ressources DEPENDS "${_gen}/programme.paquet" "${_gen}/programme.ressources"
        "${_gen}/programme.lng")
    add_dependencies(${cible} ${cible}_ressources)
    target_compile_definitions(${cible} PRIVATE QV_RESSOURCES_TEST_PAQUET="${_gen}/programme.paquet"
        QV_RESSOURCES_TEST_MODULE="${_gen}/programme.ressources" QV_RESSOURCES_TEST_LNG="${_gen}/programme.lng"
        QV_EMPAQUETEUR="$<TARGET_FILE:qv_empaqueteur>")
endfunction()

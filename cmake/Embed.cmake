# vesk_embed(<target> <name> <folder> <file>...)
#
# Builds the files, named relative to the folder, into the target. "embedded/<name>.hpp" then declares
# one function per file in the namespace embedded::<name>, which gives its bytes:
# "playbooks/design.md" becomes `std::string_view playbooks_design_md()`.
function(vesk_embed target name folder)
    set(declarations "")
    set(definitions "")
    set(paths "")
    foreach(file IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "${file}" function)
        set(symbol "vesk_${name}_${function}")
        list(APPEND paths "${folder}/${file}")
        string(APPEND declarations "std::string_view ${function}();\n")
        string(APPEND definitions
            "asm(R\"(.pushsection .rodata\n${symbol}: .incbin \"${folder}/${file}\"\n"
            "${symbol}_end: .byte 0\n.popsection)\");\n"
            "extern \"C\" const char ${symbol}[], ${symbol}_end[];\n"
            "std::string_view ${function}() { return {${symbol}, ${symbol}_end}; }\n")
    endforeach()

    set(generated "${PROJECT_BINARY_DIR}/generated")
    set(stem "${generated}/embedded/${name}")
    set(opening "#include <string_view>\nnamespace embedded::${name} {\n")
    file(CONFIGURE OUTPUT "${stem}.hpp" CONTENT "#pragma once\n${opening}${declarations}}\n" @ONLY)
    file(CONFIGURE OUTPUT "${stem}.cpp" CONTENT "${opening}${definitions}}\n" @ONLY)
    set_source_files_properties("${stem}.cpp" PROPERTIES OBJECT_DEPENDS "${paths}")
    target_sources(${target} PRIVATE "${stem}.cpp")
    target_include_directories(${target} PUBLIC "${generated}")
endfunction()

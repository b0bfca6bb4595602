# Writes a C++ source holding a file's bytes:
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DHEADER=stage/x/Name.h -DSYMBOL=name -P EmbedFile.cmake
# defines `const unsigned char SYMBOL_png[]` and `unsigned int SYMBOL_len()` in namespace
# stage, as declared by HEADER.
file(READ ${INPUT} hex HEX)
file(SIZE ${INPUT} size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){20})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT} by cmake/EmbedFile.cmake; do not edit.\n"
  "#include \"${HEADER}\"\n\nnamespace stage {\n\n"
  "const unsigned char ${SYMBOL}_png[] = {\n    ${bytes}\n};\n\n"
  "unsigned int ${SYMBOL}_len() { return ${size}u; }\n\n}  // namespace stage\n")

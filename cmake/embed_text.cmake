# Writes the file INPUT into the C++ source OUTPUT as the byte array NAME (with NAME_size, its
# length), in namespace mcts_ai, so that a library carries the text and reads no file at run time.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed_text.cmake
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${bytes}")
# Sixty bytes a line keeps the generated file readable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){60})" "\\1\n" array "${array}")
file(WRITE ${OUTPUT}.new
  "// Generated from ${INPUT} by cmake/embed_text.cmake; do not edit.\n"
  "#include <cstddef>\n\nnamespace mcts_ai {\n\n"
  "extern const unsigned char ${NAME}[];\nextern const size_t ${NAME}_size;\n"
  "const unsigned char ${NAME}[] = {\n${array}0};\n"
  "const size_t ${NAME}_size = ${size};\n\n}  // namespace mcts_ai\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)

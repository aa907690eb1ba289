# Copies a text file with every line ended by CR LF, for the Windows zip.
# Run as: cmake -DINPUT=<file> -DOUTPUT=<file> -P ToCrLf.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")

// Builds a FAREA.DAT from a readable description: one file area per line,
// "<cd number> <name>", in record order; blank lines and lines starting with
// "#" are skipped. Used for the demo site, so no binary is kept in the tree.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "filearea/file_area_record.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_farea <description> <FAREA.DAT>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make_farea: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "make_farea: cannot write " << argv[2] << "\n";
        return 1;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int cd = 0;
        if (!(fields >> cd) || cd < -32768 || cd > 32767) {
            std::cerr << argv[1] << ":" << lineNumber << ": expected a CD number first\n";
            return 1;
        }
        std::string name;
        std::getline(fields >> std::ws, name);
        FileAreaRecord record;
        MakeBlankRecord(record);
        StoreTextField(record, ShortTextField, name.substr(0, ShortTextField.width - 1));
        StoreInt16(record, CdNumberField, static_cast<std::int16_t>(cd));
        out.write(reinterpret_cast<const char*>(record.bytes.data()), RecordLength);
    }
    return out ? 0 : 1;
}

// orvo-sha256 FILE...: prints "<hex>  <path>" per file exactly as sha256sum
// does, computed by the export engine's file digest, so the two (and
// `openssl dgst -sha256`) can be timed side by side.

#include "export/DriftEngine.h"
#include "model/OrvoError.h"

#include <QFile>

#include <cstdio>
#include <string>

namespace {

// sha256sum's escaping: a name holding a backslash, line feed or carriage
// return is written escaped, and its line starts with a backslash.
std::string escapedName(const char* name, bool& escaped)
{
    std::string out;
    escaped = false;
    for (const char* p = name; *p; ++p) {
        switch (*p) {
        case '\\':
            out += "\\\\";
            escaped = true;
            break;
        case '\n':
            out += "\\n";
            escaped = true;
            break;
        case '\r':
            out += "\\r";
            escaped = true;
            break;
        default:
            out += *p;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvo-sha256 FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            const QString digest = orvo::DriftEngine::sha256(QFile::decodeName(argv[i]));
            bool escaped = false;
            const std::string name = escapedName(argv[i], escaped);
            std::printf("%s%s  %s\n", escaped ? "\\" : "", digest.toLatin1().constData(), name.c_str());
        } catch (const orvo::OrvoError& error) {
            std::fflush(stdout);
            std::fprintf(stderr, "orvo-sha256: %s: %s\n", argv[i], error.what());
            status = 1;
        }
    }
    return status;
}

// Where the tests' media are (SEMBRO_TEST_MEDIA_DIR, made by the build), and
// the list of cut and lying files that scripts/make-damaged-media.py writes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
constexpr char kTestMediaSeparator = '\\';
#else
constexpr char kTestMediaSeparator = '/';
#endif

// A file of the test media, or of one of its folders ("damaged", "tagged").
inline std::string testMediaPath(const std::string& name) {
    return std::string(SEMBRO_TEST_MEDIA_DIR) + kTestMediaSeparator + name;
}
inline std::string testMediaPath(const std::string& folder, const std::string& name) {
    return testMediaPath(folder) + kTestMediaSeparator + name;
}

struct DamagedMedia {
    std::string name, format;
    double seconds;  // the data it holds, at most
};

// damaged/manifest.tsv: name, format and seconds of data, a file a line.
inline std::vector<DamagedMedia> damagedMediaList() {
    std::ifstream in(testMediaPath("damaged", "manifest.tsv"));
    std::vector<DamagedMedia> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        DamagedMedia r;
        if (std::getline(fields, r.name, '\t') && std::getline(fields, r.format, '\t') && fields >> r.seconds)
            rows.push_back(r);
    }
    return rows;
}

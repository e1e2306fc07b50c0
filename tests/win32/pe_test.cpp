// The built binaries' export and import tables, read from the PE files:
// the plug-in exports `main` alone, and nothing needs a MinGW runtime DLL.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/win32/host_test_support.h"

namespace {

// Reads 32-bit PE files into memory and lists the names they export and the DLLs they import,
// which the tests compare with what the binaries may contain. readPe must succeed first: it loads
// the bytes, the section table and the two directory addresses that the listing functions start
// from. Those functions turn the addresses stored in the file into file offsets through the
// section table. A number read past the end of the bytes is 0, which the callers take as nothing
// there.
struct PeFile {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sectionRva, sectionSize, sectionOffset;
    uint32_t exportRva = 0, importRva = 0;

    // Low byte first, so the bytes 4d 5a read as 0x5a4d.
    uint32_t u16(size_t at) const { return at + 2 <= bytes.size() ? bytes[at] | bytes[at + 1] << 8 : 0; }
    uint32_t u32(size_t at) const { return at + 4 <= bytes.size() ? u16(at) | u16(at + 2) << 16 : 0; }

    // File offset of a relative virtual address, 0 when no section holds it.
    size_t offsetOf(uint32_t rva) const {
        // An address keeps its distance from the section's start: with a section at 0x1000 stored
        // at 0x400, 0x1010 becomes 0x410.
        for (size_t i = 0; i < sectionRva.size(); ++i)
            if (rva >= sectionRva[i] && rva < sectionRva[i] + sectionSize[i]) return rva - sectionRva[i] + sectionOffset[i];
        return 0;
    }

    std::string textAt(uint32_t rva) const {
        // Offset 0 means not found, so an address outside the sections gives an empty string.
        size_t at = offsetOf(rva);
        std::string text;
        while (at && at < bytes.size() && bytes[at]) text += char(bytes[at++]);
        return text;
    }
};

// Reads the headers of a 32-bit PE file; false when it is not one.
bool readPe(const std::string& path, PeFile* pe) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) pe->bytes.insert(pe->bytes.end(), buffer, buffer + n);
    std::fclose(f);
    uint32_t header = pe->u32(0x3c);
    if (pe->u16(0) != 0x5a4d || pe->u32(header) != 0x4550) return false;  // "MZ", "PE\0\0"
    uint32_t sections = pe->u16(header + 6), optionalSize = pe->u16(header + 20);
    size_t optional = header + 24;
    // The directory offsets below hold for this format only, so others are turned away first.
    if (pe->u16(optional) != 0x10b) return false;  // PE32
    // The directory entries are 8 bytes each from offset 96, the export one first and the import
    // one second.
    pe->exportRva = pe->u32(optional + 96);
    pe->importRva = pe->u32(optional + 104);
    for (uint32_t i = 0; i < sections; ++i) {
        size_t s = optional + optionalSize + 40 * i;
        pe->sectionRva.push_back(pe->u32(s + 12));
        pe->sectionSize.push_back(std::max(pe->u32(s + 8), pe->u32(s + 16)));
        pe->sectionOffset.push_back(pe->u32(s + 20));
    }
    return true;
}

std::vector<std::string> exportedNames(const PeFile& pe) {
    std::vector<std::string> names;
    size_t dir = pe.offsetOf(pe.exportRva);
    if (!pe.exportRva || !dir) return names;
    uint32_t count = pe.u32(dir + 24), table = pe.u32(dir + 32);
    // Each 4-byte table entry is itself an address, so a name takes two translations.
    for (uint32_t i = 0; i < count; ++i) names.push_back(pe.textAt(pe.u32(pe.offsetOf(table) + 4 * i)));
    return names;
}

std::vector<std::string> importedDlls(const PeFile& pe) {
    std::vector<std::string> dlls;
    size_t at = pe.offsetOf(pe.importRva);
    // Entries are 20 bytes with the name's address at 12; an entry with 0 there ends the table.
    for (; pe.importRva && at && pe.u32(at + 12); at += 20) {
        std::string name = pe.textAt(pe.u32(at + 12));
        // Lower case, to match the lower-case names in the tests; tolower needs an unsigned value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        dlls.push_back(name);
    }
    return dlls;
}

bool isMingwRuntime(const std::string& dll) {
    for (const char* prefix : {"libgcc", "libstdc++", "libwinpthread", "libgomp", "libssp", "libatomic"})
        if (dll.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

TEST(Exports, ThePluginExportsMainAlone) {
    PeFile pe;
    ASSERT_TRUE(readPe(pluginDllPath(), &pe)) << pluginDllPath();
    EXPECT_EQ(exportedNames(pe), std::vector<std::string>{"main"});
}

TEST(Exports, NoBinaryNeedsAMingwRuntimeDll) {
    for (const std::string& path : {pluginDllPath(), hostExePath(), testExePath()}) {
        PeFile pe;
        ASSERT_TRUE(readPe(path, &pe)) << path;
        std::vector<std::string> dlls = importedDlls(pe);
        // Without this an empty list would pass the loop below unchecked.
        EXPECT_FALSE(dlls.empty()) << path;
        for (const std::string& dll : dlls) EXPECT_FALSE(isMingwRuntime(dll)) << path << " imports " << dll;
    }
}

TEST(Exports, ThePluginImportsSystemDllsOnly) {
    PeFile pe;
    ASSERT_TRUE(readPe(pluginDllPath(), &pe));
    const std::vector<std::string> system = {"kernel32.dll", "user32.dll", "gdi32.dll",    "comctl32.dll",
                                             "comdlg32.dll", "shell32.dll", "msvcrt.dll",  "advapi32.dll",
                                             "ole32.dll",    "shlwapi.dll"};
    for (const std::string& dll : importedDlls(pe)) {
        bool known = std::find(system.begin(), system.end(), dll) != system.end() || dll.compare(0, 7, "api-ms-") == 0;
        EXPECT_TRUE(known) << "sembrolinator.dll imports " << dll;
    }
}

}  // namespace

/*
 * Loads a plug-in DLL, makes instances through its main export and wraps the calls to their
 * dispatcher. load must succeed before createInstance, which calls the entry point it stores. The
 * fixed tick count is process-wide state that load reads, redirecting the DLL's import before main
 * is called. Instances are counted when made and again when effClose passes through dispatch, so
 * an effClose sent straight to the dispatcher goes uncounted.
 */
#include "host/plugin/plugin_loader.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "host/plugin/contract_checks.h"
#include "host/cli/file_messages.h"

namespace {

bool fail(std::string* whyNot, const std::string& reason) {
    if (whyNot) *whyNot = reason;
    return false;
}

// A redirected import reads fixedTick at each call, so a later change also reaches DLLs already
// redirected; one loaded while tickFixed was false keeps the real clock.
bool tickFixed = false;
uint32_t fixedTick = 0;

DWORD WINAPI fixedTickCount() { return fixedTick; }

// One import slot made writable, set and protected again.
void setImportSlot(ULONG_PTR* slot, void* replacement) {
    DWORD old;
    // The import table may sit in a read-only page, where the write would fault; the old
    // protection is kept to be put back.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = reinterpret_cast<ULONG_PTR>(replacement);
    VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

PluginLibrary::~PluginLibrary() {
    if (module_) FreeLibrary(static_cast<HMODULE>(module_));
}

bool PluginLibrary::load(const char* path, std::string* whyNot) {
    if (module_) return fail(whyNot, "a plug-in is already loaded");
    path_ = path ? path : "";
    DWORD attributes = GetFileAttributesA(path_.c_str());
    if (path_.empty()) return fail(whyNot, "cannot load the plug-in: no file named");
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(whyNot, "cannot load " + shownPath(path_) + ": " + systemReason(GetLastError()));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return fail(whyNot, "cannot load " + shownPath(path_) + ": a folder, not a DLL");
    HMODULE module = LoadLibraryA(path_.c_str());
    if (!module) return fail(whyNot, "cannot load " + shownPath(path_) + ": " + systemReason(GetLastError()));
    // LoadLibraryA has already run the DLL's start-up code, so only calls made from here on get
    // the fixed tick.
    if (tickFixed && !patchModuleImport(module, "GetTickCount", reinterpret_cast<void*>(fixedTickCount))) {
        FreeLibrary(module);
        return fail(whyNot, shownPath(path_) + " does not import GetTickCount, so its rotation cannot be seeded");
    }
    FARPROC entry = GetProcAddress(module, "main");
    if (!entry) {
        FreeLibrary(module);
        return fail(whyNot, shownPath(path_) + " has no export named \"main\": not a VST 2.4 plug-in");
    }
    // Stored only once the checks have passed: a failed load leaves module_ null, so load can be
    // tried again and the destructor does not free the DLL a second time.
    module_ = module;
    main_ = reinterpret_cast<AEffect* (*)(HostCallback)>(reinterpret_cast<void (*)()>(entry));  // FARPROC has no real type
    return true;
}

AEffect* PluginLibrary::createInstance(HostCallback callback, std::string* whyNot) {
    if (!main_) {
        fail(whyNot, "no plug-in loaded");
        return nullptr;
    }
    AEffect* effect = main_(callback);
    if (!effect) {
        fail(whyNot, "the plug-in's main returned null (it refused this host)");
        return nullptr;
    }
    if (effect->magic != kEffectMagic) {
        char text[120];
        std::snprintf(text, sizeof text, "the plug-in's AEffect has magic 0x%08x instead of 0x%08x (VstP)",
                      (unsigned)effect->magic, (unsigned)kEffectMagic);
        fail(whyNot, text);
        return nullptr;  // its memory is unknown: nothing is called on it
    }
    noteInstanceCreated();
    return effect;
}

void fixPluginTickCount(uint32_t tick) {
    tickFixed = true;
    fixedTick = tick;
}

// Offsets in a loaded image count from its base. Each imported DLL has two parallel arrays: the
// names, and the slots Windows has filled with addresses. Both advance together, so when the third
// name matches, the third slot is replaced.
bool patchModuleImport(void* module, const char* function, void* replacement) {
    uint8_t* base = static_cast<uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress) return false;
    bool patched = false;
    for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll) {
        if (!dll->OriginalFirstThunk) continue;  // without the name table the slots cannot be told apart
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal holds a number here, not the offset of a name.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            setImportSlot(reinterpret_cast<ULONG_PTR*>(&slots->u1.Function), replacement);
            // The search goes on, as another descriptor may import the same name.
            patched = true;
        }
    }
    return patched;
}

VstIntPtr dispatch(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    VstIntPtr answer = effect->dispatcher(effect, opcode, index, value, ptr, opt);
    // Counted after the call and without reading effect, which the plug-in may have freed during
    // effClose.
    if (opcode == effClose) noteInstanceClosed();
    return answer;
}

std::string effectText(AEffect* effect, int32_t opcode, int32_t index) {
    char text[256];
    // A plug-in that writes nothing then yields an empty text.
    std::memset(text, 0, sizeof text);
    dispatch(effect, opcode, index, 0, text);
    text[sizeof text - 1] = 0;
    return text;
}

std::vector<uint8_t> getChunk(AEffect* effect) {
    void* data = nullptr;
    VstIntPtr size = dispatch(effect, effGetChunk, 0, 0, &data);
    if (!data || size <= 0) return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void setChunk(AEffect* effect, const std::vector<uint8_t>& chunk) {
    void* bytes = chunk.empty() ? nullptr : const_cast<uint8_t*>(chunk.data());  // effSetChunk only reads
    dispatch(effect, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), bytes);
}

// 0x56737450 splits into 0x56, 0x73, 0x74, 0x50 and gives "VstP"; a byte outside printable ASCII
// becomes '?'.
std::string fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

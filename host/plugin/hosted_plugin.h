// One plug-in instance as this host runs it: the DLL loaded, the instance
// made with the host's callback (host_services.h) and opened, and its state
// moved to and from a project.
#pragma once
#include <string>

#include "host/plugin/plugin_loader.h"
#include "host/project/project.h"

class HostedPlugin {
public:
    HostedPlugin() = default;
    ~HostedPlugin() { close(); }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    // Loads the DLL, calls main with standinHostCallback and sends effOpen.
    // False, with a reason (naming the host functions switched off when the
    // plug-in refuses), on any failure.
    bool open(const std::string& dllPath, std::string* whyNot);
    // effClose; the DLL stays loaded until destruction.
    void close();

    AEffect* effect() const { return effect_; }

    // effSetChunk with the project's chunk. False, with a reason, when the
    // project was saved from another plug-in.
    bool restore(const ProjectFile& project, std::string* whyNot);
    // effGetChunk, labelled with the plug-in's uniqueID.
    ProjectFile save() const;
    // effGetChunk written as a project (saveProjectBytes) straight from the
    // plug-in's buffer, with no copy of it.
    bool saveTo(const char* path, std::string* whyNot) const;

private:
    PluginLibrary library_;
    AEffect* effect_ = nullptr;
};

// sembrolinator.dll beside the running program.
std::string defaultPluginPath();

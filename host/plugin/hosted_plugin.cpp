/*
 * Takes one plug-in from DLL to running instance and moves its state to and from projects. open
 * loads the library, makes the instance with the host's callback and sends effOpen. restore, save
 * and saveTo then use that instance without a null check, so they need an open that succeeded.
 * close ends the instance but leaves the DLL loaded.
 */
#include "host/plugin/hosted_plugin.h"

#include "host/cli/file_messages.h"
#include "host/plugin/host_services.h"

namespace {

std::string switchedOffRequired() {
    std::string names;
    for (HostFunction f : kRequiredHostFunctions)
        if (hostFunctionSwitchedOff(kHostFunctionNames[f]))
            names += (names.empty() ? "" : ", ") + std::string(kHostFunctionNames[f]);
    return names;
}

}  // namespace

bool HostedPlugin::open(const std::string& dllPath, std::string* whyNot) {
    close();
    if (!library_.load(dllPath.c_str(), whyNot)) return false;
    effect_ = library_.createInstance(standinHostCallback, whyNot);
    if (!effect_) {
        std::string off = switchedOffRequired();
        // Added to the loader's own reason, so that a refusal can be traced to functions this host
        // withholds.
        if (whyNot && !off.empty()) *whyNot += "; switched off in this host: " + off;
        return false;
    }
    dispatch(effect_, effOpen);
    return true;
}

void HostedPlugin::close() {
    if (effect_) dispatch(effect_, effClose);
    // Cleared so that a second close, such as the destructor's, sends no second effClose.
    effect_ = nullptr;
}

bool HostedPlugin::restore(const ProjectFile& project, std::string* whyNot) {
    if (project.uniqueID != effect_->uniqueID) {
        if (whyNot)
            *whyNot = (project.loadedFrom.empty() ? std::string("the project") : shownPath(project.loadedFrom)) +
                      " belongs to plug-in '" + fourCharText(project.uniqueID) + "', not '" +
                      fourCharText(effect_->uniqueID) + "'";
        return false;
    }
    setChunk(effect_, project.chunk);
    return true;
}

ProjectFile HostedPlugin::save() const {
    ProjectFile project;
    project.uniqueID = effect_->uniqueID;
    project.chunk = getChunk(effect_);
    return project;
}

bool HostedPlugin::saveTo(const char* path, std::string* whyNot) const {
    void* data = nullptr;
    VstIntPtr size = dispatch(effect_, effGetChunk, 0, 0, &data);
    // A size of -1 would become a huge size_t below, so a missing chunk is passed on as null and
    // zero bytes.
    if (!data || size <= 0) data = nullptr, size = 0;
    return saveProjectBytes(path, effect_->uniqueID, static_cast<const uint8_t*>(data), size_t(size), whyNot);
}

std::string defaultPluginPath() { return programFolder() + "sembrolinator.dll"; }

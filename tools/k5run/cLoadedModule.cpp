/*
 * Loads a module the way the host does and tears it down again. load clears any earlier module,
 * then lets loaded run dlopen, resolve moduleInit and moduleDone, call moduleInit to make the
 * provider, and find its slot interface. loaded returns "" or a reason, and on any reason load
 * calls unload.
 */
#include "cLoadedModule.h"

#include <dlfcn.h>

#include "cAbstractModule.h"
#include "cModuleInfo.h"

cLoadedModule::~cLoadedModule() { unload(); }

bool cLoadedModule::load(const std::string& path, std::string& error) {
  unload();
  const std::string reason = loaded(path);
  if (reason.empty()) return true;
  error = "cannot load module " + path + ": " + reason;
  // loaded can stop after any of its steps, and unload undoes only what happened, since it checks
  // each handle and pointer.
  unload();
  return false;
}

std::string cLoadedModule::loaded(const std::string& path) {
  // RTLD_NOW resolves every symbol at open, so an unresolved one fails here rather than at a later
  // call.
  mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mHandle == nullptr) {
    const char* reason = ::dlerror();
    return reason != nullptr ? reason : "unknown error";
  }
  tModuleInit init = reinterpret_cast<tModuleInit>(::dlsym(mHandle, "moduleInit"));
  mDone = reinterpret_cast<tModuleDone>(::dlsym(mHandle, "moduleDone"));
  if (init == nullptr || mDone == nullptr) return "it has no moduleInit and moduleDone";
  try {
    if (init(&mMpde, &mProvider, "k5run") != 1 || mProvider == nullptr) return "moduleInit failed";
  } catch (const std::string& text) {
    return text;
  }
  // The module base comes first in the provider, so it shares the provider's address.
  mSlots = dynamic_cast<cScaffoProvider*>(reinterpret_cast<cAbstractModule*>(mProvider));
  return mSlots == nullptr ? "its provider has no slot interface" : "";
}

void cLoadedModule::unload() {
  // moduleDone runs only when moduleInit made a provider; the library is closed after it, so
  // moduleDone's code is still mapped.
  if (mProvider != nullptr && mDone != nullptr) mDone(&mProvider);
  mProvider = nullptr;
  mSlots = nullptr;
  mDone = nullptr;
  if (mHandle != nullptr) ::dlclose(mHandle);
  mHandle = nullptr;
}

cScaffoProvider& cLoadedModule::slots() const { return *mSlots; }

std::string cLoadedModule::name() const {
  return reinterpret_cast<cAbstractModule*>(mProvider)->getModuleInfo()->getName();
}

#include "cameras/ccd/GreyDecoder.h"

#include <dlfcn.h>

#include "codecs/ZorvexCodecs.h"

namespace ccd {
namespace {

struct Codecs {
    ZorvexDecodeGreyFn decode = nullptr;
    std::string error;
};

const char anchor = 0;  // an address inside the object that holds this code

std::string besideThisObject() {
    Dl_info self{};
    if (dladdr(&anchor, &self) == 0 || self.dli_fname == nullptr) return {};
    const std::string path = self.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + ZORVEX_CODECS_MODULE;
}

// Loaded once and kept for the life of the process.
Codecs load() {
    Codecs c;
    void* module = nullptr;
    const std::string beside = besideThisObject();
    if (!beside.empty()) module = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) module = dlopen(ZORVEX_CODECS_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* e = dlerror();
        c.error = e != nullptr ? e : ZORVEX_CODECS_MODULE;
        return c;
    }
    c.decode = reinterpret_cast<ZorvexDecodeGreyFn>(dlsym(module, ZORVEX_DECODE_GREY));
    if (c.decode == nullptr) c.error = std::string(ZORVEX_DECODE_GREY) + " not found";
    return c;
}

}  // namespace

int DecodeGrey(const uint8_t* bytes, size_t length, int width, int height, uint8_t* out, std::string* why) {
    static const Codecs& codecs = *new Codecs(load());  // never destroyed: a read may decode at exit
    if (codecs.decode == nullptr) {
        if (why != nullptr) *why = codecs.error;
        return -3;
    }
    char message[256] = {};
    const int result = codecs.decode(bytes, length, width, height, out, message, sizeof message);
    if (result == -2 && why != nullptr) *why = message;
    return result;
}

}  // namespace ccd

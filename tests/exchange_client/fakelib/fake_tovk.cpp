// Stand-ins for the exchange library, one per variant (FAKE_TOVK_<variant>), built as
// loadable modules named like the real library:
//   ok          imports a canned file: a server with a basic-information serial row,
//               one bill item and one mix ratio; ExportL writes "exported" to path
//   noexport    neither Exterior nor ExportL
//   null        Exterior succeeds without returning a server
//   noiface     the returned object answers no I_Exterior
//   fail        Exterior and ExportL return a failure status
//   fail_kind5  the server's fifth table call fails with the reason "server failure"
//   oldabi      TOVK_AbiVersion answers the version before the current one
// The bill item has the identity of the tests' bill row 1. It reports to the test executable through its exported tovk_fake_probe(event,
// value), when there is one: "exterior" on entry, "server" when the server is
// destroyed, "unload" with the number of live objects when the module is unloaded.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/exchange_client/fake_server.h"
#include "exchange_interfaces/library_exports.h"

using namespace tovk;

namespace {

int g_live = 0;

void Probe(const char* event, long value) {
    using ProbeFn = void (*)(const char*, long);
    if (auto probe = reinterpret_cast<ProbeFn>(dlsym(RTLD_DEFAULT, "tovk_fake_probe"))) probe(event, value);
}

[[maybe_unused]] void SetMessage(char* msg, uint32_t size, const char* text) {
    if (!msg || size == 0) return;
    std::strncpy(msg, text, size - 1);
    msg[size - 1] = 0;
}

// The canned server, on the heap, deleted by its last Release.
class Server final : public testing::FakeServer {
public:
    Server() {
        ++g_live;
        Add("JBXX", {{"UID", std::string("")}, {"Variable", std::string("YSSoftCode")},
                     {"Content", std::string("FAKE")}});
        Add("JZBF", {{"UID", std::string("{00000001-1111-2222-3344-5566778899AA}")}, {"Type", std::string("8")},
                     {"Name", std::string("清单")}, {"Rate", 2.5}});
        Add("PHB", {{"UID", std::string("{11111111-2222-3333-4444-666666666666}")}, {"Code", std::string("P1")}});
#ifdef FAKE_TOVK_fail_kind5
        FailAtCall(5);
#endif
    }
    uint32_t Release() override {
        uint32_t c = FakeServer::Release();
        if (c == 0) delete this;
        return c;
    }

private:
    ~Server() {
        --g_live;
        Probe("server", 0);
    }
};

// An object that is no imported-rows server.
class Other final : public TInterfacedObject<IRefCounted> {
public:
    Other() : TInterfacedObject(IID_IUnknown) { ++g_live; }
    ~Other() override { --g_live; }
};

__attribute__((destructor)) void Unloaded() { Probe("unload", g_live); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t TOVK_AbiVersion() {
#ifdef FAKE_TOVK_oldabi
    return kTovkAbiVersion - 1;
#else
    return kTovkAbiVersion;
#endif
}

#ifndef FAKE_TOVK_noexport
__attribute__((visibility("default"))) int32_t Exterior(IRefCounted** result, IDataPush* push, const char* path,
                                                        char* msg, uint32_t msgSize) {
    Probe("exterior", 0);
    (void)path;
#if defined(FAKE_TOVK_fail)
    (void)result;
    (void)push;
    SetMessage(msg, msgSize, "the file is not XML");
    return 1;
#else
    // Like the real library: the project is read (and so saved) through the provider.
    IDataProvider* provider = nullptr;
    if (push->GetProvider(&provider) != kPushOk) {
        SetMessage(msg, msgSize, "no provider");
        return 1;
    }
    provider->Release();
    SetMessage(msg, msgSize, "");
#if defined(FAKE_TOVK_null)
    (void)result;
#elif defined(FAKE_TOVK_noiface)
    IRefCounted* other = new Other;
    other->AddRef();
    *result = other;
#else
    I_Exterior* server = new Server;
    server->AddRef();
    *result = server;
#endif
    return 0;
#endif
}

__attribute__((visibility("default"))) int32_t ExportL(IDataPush* push, const char* path, char* msg,
                                                       uint32_t msgSize) {
    (void)push;
#if defined(FAKE_TOVK_fail)
    (void)path;
    SetMessage(msg, msgSize, "cannot write");
    return 1;
#else
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        SetMessage(msg, msgSize, "cannot open");
        return 1;
    }
    std::fputs("exported", f);
    std::fclose(f);
    return 0;
#endif
}
#endif
}

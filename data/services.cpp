/*
 * Keeps a pointer to the services in place; nested scopes must end in reverse order, since each
 * restores its predecessor's pointer.
 */
#include "data/services.h"

#include <utility>

namespace tovk {

namespace {

const ProgramServices kNone{};
const ProgramServices* g_services = &kNone;

}  // namespace

const ProgramServices& Services() { return *g_services; }

ServicesScope::ServicesScope(ProgramServices services) : services_(std::move(services)), before_(g_services) {
    g_services = &services_;
}

ServicesScope::~ServicesScope() { g_services = before_; }

}  // namespace tovk

#pragma once
// The services the program puts in place at start-up for the libraries below it:
// the report engine that runs every report, the maker of the disc burners of the
// burn and batch-print dialogs, and the run of the check report behind the check
// window's 预览. Their interfaces belong to the libraries that use them
// (reports/data, reports/disc/burner); the one object here lets the program install
// them together, and tests install their own through the same scope.
//
//   ProgramServices services;
//   services.reportRunner = &engine;
//   ServicesScope scope(services);   // in place until scope ends
//
// Without a scope in place every service is missing: no report runs, no burner is
// made, the check window's 预览 is disabled. Main thread only.
#include <functional>
#include <memory>

namespace tovk {

class IChildD;
class IDiscBurner;
class IReportRunner;
class TYQDataBase;

struct ProgramServices {
    // Runs reports (not owned).
    IReportRunner* reportRunner = nullptr;
    // Makes a burner over the system's drives.
    std::function<std::unique_ptr<IDiscBurner>()> makeDiscBurner;
    // Previews the check report of a document window and its database.
    std::function<void(IChildD* child, TYQDataBase* data)> runCheckReport;
};

// The services in place; an empty set when no scope is.
const ProgramServices& Services();

// Puts a copy of services in place for its lifetime, then the ones before again.
class ServicesScope {
public:
    explicit ServicesScope(ProgramServices services);
    ~ServicesScope();
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

private:
    ProgramServices services_;
    const ProgramServices* before_;
};

}  // namespace tovk

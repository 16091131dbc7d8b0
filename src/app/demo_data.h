#pragma once
// Sample data for trying the program and for measuring it: a new database with construction
// projects, their daily reports on working days and the reports' labour (with qualified persons
// and machinery when asked), all made up but shaped like a real site office's. The same options always give the
// same data.

#include "db/data_module.h"

#include <QDate>
#include <functional>

struct DemoOptions {
    int years = 1;        // how far back the reports go from `lastDay`
    int sites = 3;        // sites worked on at the same time, one project after another on each
    QDate lastDay;        // the last day with reports (required)
    // Qualified persons and machinery. No window or printout shows them yet, so the sample data
    // leaves them out; the benchmarks write them to measure a database as full as a real one.
    bool qualifiedAndMachinery = false;
};

struct DemoSummary {
    int projects = 0;
    int reports = 0;
    int ownLabour = 0;         // rows of T_MrkLaborer
    int subcontracted = 0;     // rows of T_OutsourcingLaborer
    int qualified = 0;         // rows of T_ExistsQualificationPerson
    int machinery = 0;         // rows of T_UsingHeavyMachinery
};

// Creates a new database at settings.path and fills it. Refuses an existing file (DbError), as
// creating an empty one does. `progress` hears the share done (0..100) now and then. On failure no
// file is left behind.
DemoSummary createDemoDatabase(const DbSettings &settings, const DemoOptions &options,
                               const std::function<void(int percent)> &progress = {});

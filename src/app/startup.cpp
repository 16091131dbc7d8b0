#include "app/startup.h"

#include "common/prompter.h"
#include "db/data_module.h"
#include "db/db.h"

bool openDatabaseAtStartup(DataModule &dataModule, Prompter &prompter)
{
    try {
        dataModule.open();
    } catch (const DbError &e) {
        prompter.error(e.text());
        return false;
    }
    if (!dataModule.notice().isEmpty())
        prompter.information(dataModule.notice());
    return true;
}

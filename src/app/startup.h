#pragma once
// Opening the database when the program starts.

class DataModule;
class Prompter;

// Opens the database and tells the user what is wrong, if anything: an error when it cannot be
// opened (the program still starts, with an empty project list), a notice when it can be read but
// not written. Once it is open, keeps the day's automatic backup. True when the database is open.
bool openDatabaseAtStartup(DataModule &dataModule, Prompter &prompter);

#pragma once

#include "reports/ReportLayout.h"

// The three lists the program prints. Each refers to its data source as "frxDBDataset1".

// Members ordered by certificate number (portrait); fields firstname, lastname, certificate.
ReportLayout frxDuplicatesLayout();
// All non-members (landscape); fields Last, First, Address, Town, State, Zip, Company.
ReportLayout frxNonMembersLayout();
// All deleted members with reason and date (landscape); fields id, firstname, Lastname, Reason,
// DateDeleted; ends with a rule and the number of rows.
ReportLayout frxDeletedLayout();

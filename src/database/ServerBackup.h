#pragma once

#include "database/ProcessRunner.h"
#include "database/ServerDatabase.h"

#include <QString>

// Backs up a roll on a PostgreSQL server, named by its postgresql:// address, into a new file with
// pg_dump's custom format (read back with pg_restore). Never replaces a file that exists. The dump is
// written under a temporary name beside the target and only takes the target's name when pg_dump
// succeeded, so a failure leaves no part of a dump behind.
// The connection is given to pg_dump through its environment (PGHOST, PGPORT, PGUSER, PGDATABASE and
// the like), never on its command line: pg_dump reads the password from the user's password file
// (~/.pgpass, or the file PGPASSFILE names) and never asks for one itself. When the server wants one
// the file lacks, the password this program was given for the roll before, or else the prompt's
// answer, goes to that one child alone in its PGPASSWORD (never into this program's environment, a
// file or a command line); a refused one is asked for again, saying so.
// Failures raise SystemError or DatabaseError with a message that says what went wrong.
void backupServerRoll(const QString& address, const QString& targetFile, ProcessRunner& runner,
                      const PasswordPrompt& prompt = {});

// The environment pg_dump and the like reach the roll at the address with: the given environment
// with the address's parts set in it.
QProcessEnvironment serverEnvironment(const QString& address, QProcessEnvironment environment);

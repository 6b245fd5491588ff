-- Every committed change of the roll's tables is told to the desks that listen (LISTEN corvane_roll), so
-- that a desk follows another desk's saves without looking at the roll over and over. The payload is
-- "table id schema": the table in lower case, the key of the one member or non-member the statement
-- changed (empty when it changed several, or for the other tables), and the roll's schema, since rolls
-- of several schemas share a database's notifications. The server delivers it only when the change
-- commits, and not at all when it is rolled back.
-- The member and non-member tables say which row changed: their triggers keep the rows a statement
-- changed (one trigger for each kind of statement, as the server wants), and a statement that changed one
-- row names its key; one that changed none tells nothing. An update that moved a key names none.
-- Each statement made again over a roll that has it replaces it, so a roll lacking any of it takes it all.
CREATE OR REPLACE FUNCTION roll_notified() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE seen bigint := 0; changed text; before text; BEGIN IF TG_NARGS > 0 AND TG_OP <> 'TRUNCATE' THEN IF TG_OP = 'DELETE' THEN SELECT count(*), min(to_jsonb(o) ->> TG_ARGV[0]) INTO seen, changed FROM (SELECT * FROM old_rows LIMIT 2) o; ELSE SELECT count(*), min(to_jsonb(n) ->> TG_ARGV[0]) INTO seen, changed FROM (SELECT * FROM new_rows LIMIT 2) n; END IF; IF seen = 0 THEN RETURN NULL; END IF; IF TG_OP = 'UPDATE' AND seen = 1 THEN SELECT min(to_jsonb(o) ->> TG_ARGV[0]) INTO before FROM old_rows o; IF before IS DISTINCT FROM changed THEN seen := 2; END IF; END IF; END IF; PERFORM pg_notify('corvane_roll', format('%s %s %s', lower(TG_TABLE_NAME), CASE WHEN seen = 1 THEN changed ELSE '' END, TG_TABLE_SCHEMA)); RETURN NULL; END $$;
CREATE OR REPLACE TRIGGER CorMasterNotifiedInsert AFTER INSERT ON CorMaster REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_notified('id');
CREATE OR REPLACE TRIGGER CorMasterNotifiedUpdate AFTER UPDATE ON CorMaster REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_notified('id');
CREATE OR REPLACE TRIGGER CorMasterNotifiedDelete AFTER DELETE ON CorMaster REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_notified('id');
CREATE OR REPLACE TRIGGER CorMasterNotifiedTruncate AFTER TRUNCATE ON CorMaster FOR EACH STATEMENT EXECUTE FUNCTION roll_notified();
CREATE OR REPLACE TRIGGER NonMembersNotifiedInsert AFTER INSERT ON NonMembers REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_notified('id');
CREATE OR REPLACE TRIGGER NonMembersNotifiedUpdate AFTER UPDATE ON NonMembers REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_notified('id');
CREATE OR REPLACE TRIGGER NonMembersNotifiedDelete AFTER DELETE ON NonMembers REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_notified('id');
CREATE OR REPLACE TRIGGER NonMembersNotifiedTruncate AFTER TRUNCATE ON NonMembers FOR EACH STATEMENT EXECUTE FUNCTION roll_notified();
CREATE OR REPLACE TRIGGER DeletionsNotified AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON Deletions FOR EACH STATEMENT EXECUTE FUNCTION roll_notified();
CREATE OR REPLACE TRIGGER DocumentsNotified AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON Documents FOR EACH STATEMENT EXECUTE FUNCTION roll_notified();
CREATE OR REPLACE TRIGGER noshowNotified AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON noshow FOR EACH STATEMENT EXECUTE FUNCTION roll_notified();
CREATE OR REPLACE TRIGGER membersNotified AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON members FOR EACH STATEMENT EXECUTE FUNCTION roll_notified();

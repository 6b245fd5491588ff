-- How many members the roll holds and how many of them are flagged for cards, kept exact by every
-- statement that changes CorMaster, so a desk reads both from one row instead of counting every member.
-- A table, so the counts follow their transactions: a desk reads the counts of the rows it can see. A
-- statement that leaves both counts as they are (most saves) writes nothing here, so desks do not wait
-- on each other for the row.
-- Made once the roll's rows are in place (a roll copied in row by row would otherwise update the one row
-- once per copied member in one transaction).
CREATE TABLE roll_counts (members bigint NOT NULL, flagged bigint NOT NULL);
-- Only the triggers change them, through a function that runs as the roll's owner: a desk that may only
-- read cannot set them by hand.
GRANT SELECT ON roll_counts TO PUBLIC;
INSERT INTO roll_counts SELECT count(*), count(*) FILTER (WHERE Cards) FROM CorMaster;
CREATE FUNCTION roll_counted() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ DECLARE added bigint := 0; flagged_added bigint := 0; BEGIN IF TG_OP = 'TRUNCATE' THEN EXECUTE format('UPDATE %I.roll_counts SET members = 0, flagged = 0', TG_TABLE_SCHEMA); RETURN NULL; END IF; IF TG_OP <> 'DELETE' THEN SELECT count(*), count(*) FILTER (WHERE Cards) INTO added, flagged_added FROM new_rows; END IF; IF TG_OP <> 'INSERT' THEN SELECT added - count(*), flagged_added - count(*) FILTER (WHERE Cards) INTO added, flagged_added FROM old_rows; END IF; IF added <> 0 OR flagged_added <> 0 THEN EXECUTE format('UPDATE %I.roll_counts SET members = members + $1, flagged = flagged + $2', TG_TABLE_SCHEMA) USING added, flagged_added; END IF; RETURN NULL; END $$;
CREATE TRIGGER CorMasterCountedInsert AFTER INSERT ON CorMaster REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_counted();
CREATE TRIGGER CorMasterCountedUpdate AFTER UPDATE ON CorMaster REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_counted();
CREATE TRIGGER CorMasterCountedDelete AFTER DELETE ON CorMaster REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION roll_counted();
CREATE TRIGGER CorMasterCountedTruncate AFTER TRUNCATE ON CorMaster FOR EACH STATEMENT EXECUTE FUNCTION roll_counted();

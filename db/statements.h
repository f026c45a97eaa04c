/*
 * Holds the SQL text of two fixed queries, one reading five named settings as name and value rows,
 * the other the configuration rows.
 */
#pragma once

namespace quastor::db {

// The two fixed statements, byte for byte.
inline constexpr const char kEinstellungenSQL[] =
    "SELECT  Einstellungen.Einstellung, Einstellungen.Wert\n"
    "FROM DBA.Einstellungen Einstellungen\n"
    "WHERE Einstellungen.Einstellung  = 'Version' OR Einstellungen.Einstellung  = 'Beginn' OR "
    "Einstellungen.Einstellung  = 'Firma' OR Einstellungen.Einstellung  = 'Strasse' OR "
    "Einstellungen.Einstellung  = 'Ort'\n";

// Without a WHERE clause every row comes back, in ascending order of BestellNr.
inline constexpr const char kKonfigurationSQL[] =
    "SELECT  Konfiguration.BestellNr, Konfiguration.installiert, Konfiguration.Demo, "
    "Konfiguration.DemoAnzahl\n"
    "FROM DBA.Konfiguration Konfiguration\n"
    "ORDER BY Konfiguration.BestellNr\n";

}  // namespace quastor::db

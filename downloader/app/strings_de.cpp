// German string table.
#include "app/string_tables.h"

namespace downloader {
namespace {

// German rows keyed by StringId values. FindRow scans them linearly, so their order does not
// matter. Placeholders must match the English row in count and order, because FormatText fills
// each %s and %i by position. Example: row 149 "%i %%" with 42 gives "42 %". Row 910 makes "," the
// decimal separator and 911 gives "Bytes". Ids 912 to 917 are absent, so LoadResourceString
// supplies the English "KB" to "EB" for them. Row 168 carries this table's own info code text.
const StringRow kRows[] = {
    {131, "Download abgeschlossen.  Klicken Sie auf diese Meldung, um fortzufahren."},
    {132, "%s wird heruntergeladen..."},
    {133, "%s (%s insgesamt)"},
    {134, "Verbindung wird hergestellt..."},
    {135, "Geschätzte Restzeit: %s"},
    {136, "Download fehlgeschlagen.  Neuer Versuch in %i Sekunden..."},
    {137, "Download angehalten."},
    {138, "Anhalten"},
    {139, "Fortsetzen"},
    {140, "Ordner öffnen"},
    {141, "Jetzt wiederholen"},
    {142, "Ausblenden"},
    {143, "Öffnen"},
    {144, "Schließen"},
    {145, "KV Downloader"},
    {146, "%s\n%s"},
    {147, "KV Downloader hat den Download der angeforderten Datei nicht abgeschlossen.  Wenn Sie die "
          "teilweise heruntergeladene Datei behalten, können Sie den Download fortsetzen, indem Sie "
          "KV Downloader erneut ausführen.  Möchten Sie die teilweise heruntergeladene Datei behalten "
          "oder löschen?"},
    {148, "Download abgeschlossen."},
    {149, "%i %%"},
    {150, "Abbrechen"},
    {151, "Wird berechnet..."},
    {152, "%i Sekunden"},
    {153, "Unbekannt"},
    {154, "Vorheriger Download wird fortgesetzt..."},
    {155, "%i Minuten"},
    {156, "%i Stunden"},
    {157, "%s (Angehalten)"},
    {158, "%s (Neuer Versuch)"},
    {159, "KV Downloader konnte die angeforderten Dateien zum Herunterladen und Installieren nicht finden.  "
          "Laden Sie %s erneut von " KV_MAKER_SITE " herunter, oder wenden Sie sich an den Support von "
          "Vantorel."},
    {160, "%s (Abgeschlossen)"},
    {161, "KV Downloader konnte keine Verbindung mit " KV_MAKER_SITE " herstellen.  Überprüfen Sie Ihre "
          "Internetverbindung, und stellen Sie sicher, dass Ihre Firewalleinstellungen KV Downloader den "
          "Zugriff auf das Internet erlauben.  Weitere Informationen erhalten Sie unter " KV_MAKER_INFO_PAGE
          ", wenn Sie dort den Infocode %s eingeben.\n\nMöchten Sie den Download wiederholen? Klicken Sie "
          "auf \"Ja\", um fortzufahren.  Klicken Sie auf \"Nein\", um den Download abzubrechen."},
    {162, "Download von %s abgeschlossen."},
    {163, "Alle Dateien"},
    {164, "KV Downloader konnte die angegebene Zieldatei nicht speichern.  Geben Sie einen anderen "
          "Dateinamen oder einen anderen Speicherort an."},
    {165, "Behalten"},
    {166, "Löschen"},
    {167, "KV Downloader benötigt Microsoft Internet Explorer 8 oder höher, um diese Datei herunterzuladen."},
    {168, "KVD-1031"},
    {169, "KV Downloader benötigt Microsoft Internet Explorer 7 oder höher, um diese Datei herunterzuladen."},
    {170, "KV Downloader konnte die digitale Signatur der heruntergeladenen Datei nicht bestätigen und hat "
          "sie deshalb nicht geöffnet.  Sie können stattdessen den Ordner öffnen, der sie enthält."},
    {900, "Ja"},
    {901, "Nein"},
    {902, "OK"},
    {920, "Proxyanmeldung"},
    {921, "Der Proxyserver verlangt einen Benutzernamen und ein Kennwort, um %s zu erreichen."},
    {922, "Bereich: %s"},
    {923, "Benutzername:"},
    {924, "Kennwort:"},
    {925, "Der Proxyserver hat den Benutzernamen und das Kennwort nicht angenommen.  Überprüfen Sie die "
          "Angaben, und versuchen Sie es erneut."},
    {910, ","},
    {911, "Bytes"},
    {32772, "Anhalten"},
    {32773, "Abbrechen"},
    {32794, "Anzeigen"},
    {32795, "Fortsetzen"},
    {32796, "Wiederholen"},
    {32797, "Öffnen"},
    {32798, "Ordner öffnen"},
    {32799, "Schließen"},
};

}  // namespace

// The count comes from the sizeof ratio, so adding or removing a row needs no other change. The
// array has static storage, so the returned pointer stays valid for the whole process.
StringTableSpan GermanStrings() { return {kRows, sizeof kRows / sizeof kRows[0]}; }

}  // namespace downloader

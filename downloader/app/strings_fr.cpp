// French string table.
#include "app/string_tables.h"

namespace downloader {
namespace {

// French rows, complete for the separator and unit ids 910 to 917 ("," and "octets", "Ko" to "Eo")
// and the proxy rows 920 to 925. Accented letters take two bytes in UTF-8. If a row ever passed
// 1023 bytes, LoadResourceString would cut it with CutUtf8, so a letter such as "é" is kept whole
// or dropped whole, never split. Each row keeps the English row's placeholders in the same order,
// since FormatText fills them by position.
const StringRow kRows[] = {
    {131, "Téléchargement terminé.  Cliquez sur ce message pour continuer."},
    {132, "Téléchargement de %s..."},
    {133, "%s (%s au total)"},
    {134, "Connexion..."},
    {135, "Temps restant estimé : %s"},
    {136, "Échec du téléchargement.  Nouvelle tentative dans %i secondes..."},
    {137, "Téléchargement suspendu."},
    {138, "Suspendre"},
    {139, "Reprendre"},
    {140, "Ouvrir le dossier"},
    {141, "Réessayer"},
    {142, "Masquer"},
    {143, "Ouvrir"},
    {144, "Fermer"},
    {145, "KV Downloader"},
    {146, "%s\n%s"},
    {147, "KV Downloader n'a pas terminé le téléchargement du fichier demandé.  Si vous conservez le "
          "fichier partiellement téléchargé, vous pourrez reprendre le téléchargement en exécutant de "
          "nouveau KV Downloader.  Voulez-vous conserver ou supprimer le fichier partiellement "
          "téléchargé ?"},
    {148, "Téléchargement terminé."},
    {149, "%i %%"},
    {150, "Annuler"},
    {151, "Calcul en cours..."},
    {152, "%i secondes"},
    {153, "Inconnu"},
    {154, "Reprise du téléchargement précédent..."},
    {155, "%i minutes"},
    {156, "%i heures"},
    {157, "%s (Suspendu)"},
    {158, "%s (Nouvelle tentative)"},
    {159, "KV Downloader n'a pas trouvé les fichiers demandés à télécharger et à installer.  Téléchargez "
          "de nouveau %s depuis " KV_MAKER_SITE " ou contactez l'assistance de Vantorel."},
    {160, "%s (Terminé)"},
    {161, "KV Downloader n'a pas pu se connecter à " KV_MAKER_SITE ".  Vérifiez votre connexion Internet "
          "et assurez-vous que les paramètres de votre pare-feu autorisent KV Downloader à accéder à "
          "Internet.  Pour plus d'informations, consultez " KV_MAKER_INFO_PAGE " et entrez le code "
          "d'information %s.\n\nVoulez-vous relancer le téléchargement ? Cliquez sur \"Oui\" pour "
          "continuer.  Cliquez sur \"Non\" pour annuler le téléchargement."},
    {162, "Téléchargement de %s terminé."},
    {163, "Tous les fichiers"},
    {164, "KV Downloader n'a pas pu enregistrer le fichier cible indiqué.  Indiquez un autre nom de "
          "fichier ou un autre emplacement."},
    {165, "Conserver"},
    {166, "Supprimer"},
    {167, "KV Downloader nécessite Microsoft Internet Explorer 8 ou une version ultérieure pour "
          "télécharger ce fichier."},
    {168, "KVD-1036"},
    {169, "KV Downloader nécessite Microsoft Internet Explorer 7 ou une version ultérieure pour "
          "télécharger ce fichier."},
    {170, "KV Downloader n'a pas pu vérifier la signature numérique du fichier téléchargé ; il ne l'a "
          "donc pas ouvert.  Vous pouvez ouvrir à la place le dossier qui le contient."},
    {900, "Oui"},
    {901, "Non"},
    {902, "OK"},
    {920, "Authentification du proxy"},
    {921, "Le serveur proxy demande un nom d'utilisateur et un mot de passe pour accéder à %s."},
    {922, "Domaine : %s"},
    {923, "Nom d'utilisateur :"},
    {924, "Mot de passe :"},
    {925, "Le serveur proxy n'a pas accepté le nom d'utilisateur et le mot de passe.  Vérifiez-les et "
          "réessayez."},
    {910, ","},
    {911, "octets"},
    {912, "Ko"},
    {913, "Mo"},
    {914, "Go"},
    {915, "To"},
    {916, "Po"},
    {917, "Eo"},
    {32772, "Suspendre"},
    {32773, "Annuler"},
    {32794, "Afficher"},
    {32795, "Reprendre"},
    {32796, "Réessayer"},
    {32797, "Ouvrir"},
    {32798, "Ouvrir le dossier"},
    {32799, "Fermer"},
};

}  // namespace

// Same span construction as the other tables: the count comes from sizeof and the storage is
// static.
StringTableSpan FrenchStrings() { return {kRows, sizeof kRows / sizeof kRows[0]}; }

}  // namespace downloader

/*
 * Turns a system error number into a short French message by scanning a fixed table in order and
 * returning the first row whose number matches. A number found in no row gives "erreur système"
 * followed by the number. EBUSY and ETXTBSY, like EMFILE and ENFILE, share one text by having a
 * row each.
 */
#include "forms/support/system_error_text.h"

#include <cerrno>

namespace crvn::forms {
namespace {

// One table row: an errno value and the message shown for it.
struct ErrorText {
  int err;
  const char* text;
};

// The failures a file of the windows meets in practice; any other gives
// its number.
const ErrorText kTexts[] = {
    {EISDIR, "c'est un dossier"},
    {EINVAL, "ce n'est pas un fichier ordinaire"},
    {EAGAIN, "le fichier ne peut pas être lu sans attendre"},
    {ENOENT, "le fichier ou son dossier n'existe pas"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {EACCES, "accès refusé"},
    {EPERM, "opération non permise"},
    {EROFS, "le disque est en lecture seule"},
    {ENOSPC, "le disque est plein"},
    {EDQUOT, "le quota du disque est atteint"},
    {ENAMETOOLONG, "le nom du fichier est trop long"},
    {EBUSY, "le fichier est occupé"},
    {ETXTBSY, "le fichier est occupé"},
    {EMFILE, "trop de fichiers ouverts"},
    {ENFILE, "trop de fichiers ouverts"},
    {EIO, "erreur d'entrée-sortie du disque"},
    {ELOOP, "trop de liens symboliques dans le chemin"},
    {EXDEV, "le fichier est sur un autre disque"},
};

}  // namespace

// Linear scan in table order, so if two constants have the same value on a platform the earlier
// row wins; an unlisted n gives "erreur système n".
std::string SystemErrorText(int err) {
  for (const ErrorText& t : kTexts) {
    if (t.err == err) return t.text;
  }
  return "erreur système " + std::to_string(err);
}

}  // namespace crvn::forms

// English string table; also the fallback for rows that a translation lacks.
#include "app/string_tables.h"

namespace downloader {
namespace {

// English is the fallback for any id a translation lacks, so an id absent here too ends as empty
// text. Adjacent literals and the site macros join at compile time, so the site name is part of
// rows 159 and 161 rather than an argument; each of those rows keeps one %s. Example: row 136 with
// 30 gives "Download failed.  Retrying in 30 seconds...". This table alone holds every unit row
// from 910 to 917.
const StringRow kRows[] = {
    {131, "Download complete.  Click this message to continue."},
    {132, "Downloading %s..."},
    {133, "%s (%s total)"},
    {134, "Connecting..."},
    {135, "Estimated time remaining: %s"},
    {136, "Download failed.  Retrying in %i seconds..."},
    {137, "Download paused."},
    {138, "Pause"},
    {139, "Resume"},
    {140, "Open Folder"},
    {141, "Retry Now"},
    {142, "Hide"},
    {143, "Open"},
    {144, "Close"},
    {145, "KV Downloader"},
    {146, "%s\n%s"},
    {147, "KV Downloader has not completed downloading the requested file.  If you keep the partially "
          "downloaded file, you can resume the download by running KV Downloader again.  Would you like "
          "to keep or delete the partially downloaded file?"},
    {148, "Download complete."},
    {149, "%i %%"},
    {150, "Cancel"},
    {151, "Calculating..."},
    {152, "%i seconds"},
    {153, "Unknown"},
    {154, "Resuming previous download..."},
    {155, "%i minutes"},
    {156, "%i hours"},
    {157, "%s (Paused)"},
    {158, "%s (Retrying)"},
    {159, "KV Downloader could not find the requested files to download and install.  Download %s again "
          "from " KV_MAKER_SITE " or contact Vantorel for support."},
    {160, "%s (Complete)"},
    {161, "KV Downloader could not connect to " KV_MAKER_SITE ".  Check your Internet connection and ensure "
          "that your firewall settings allow KV Downloader to access the Internet.  For more information, "
          "visit " KV_MAKER_INFO_PAGE " and enter the Info Code %s.\n\nWould you like to retry the download? "
          "Click \"Yes\" to continue.  Click \"No\" to cancel the download."},
    {162, "Downloading %s complete."},
    {163, "All Files"},
    {164, "KV Downloader could not save the specified target file.  Specify a different filename or "
          "another location."},
    {165, "Keep"},
    {166, "Delete"},
    {167, "KV Downloader requires Microsoft Internet Explorer 8 or later to download this file."},
    {168, "KVD-1033"},
    {169, "KV Downloader requires Microsoft Internet Explorer 7 or later to download this file."},
    {170, "KV Downloader could not verify the digital signature of the downloaded file, so it was not "
          "opened.  You can open the folder that holds it instead."},
    {900, "Yes"},
    {901, "No"},
    {902, "OK"},
    {920, "Proxy Authentication"},
    {921, "The proxy server asks for a user name and password to reach %s."},
    {922, "Realm: %s"},
    {923, "User name:"},
    {924, "Password:"},
    {925, "The proxy server did not accept the user name and password.  Check them and try again."},
    {910, "."},
    {911, "bytes"},
    {912, "KB"},
    {913, "MB"},
    {914, "GB"},
    {915, "TB"},
    {916, "PB"},
    {917, "EB"},
    {32772, "Pause"},
    {32773, "Cancel"},
    {32794, "Show"},
    {32795, "Resume"},
    {32796, "Retry"},
    {32797, "Open"},
    {32798, "Open Folder"},
    {32799, "Close"},
};

}  // namespace

// The row count comes from sizeof, and the pointer refers to static storage that lives for the
// whole process.
StringTableSpan EnglishStrings() { return {kRows, sizeof kRows / sizeof kRows[0]}; }

}  // namespace downloader

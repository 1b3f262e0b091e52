// Simplified-Chinese string table.
#include "app/string_tables.h"

namespace downloader {
namespace {

// Simplified-Chinese rows, where each Chinese character is three bytes in UTF-8. Ids 910, 912 to
// 917 and 920 to 925 are absent, so the decimal separator ".", the unit names "KB" to "EB" and the
// proxy dialog texts come from the English table. Row 911 gives the bytes unit in Chinese.
const StringRow kRows[] = {
    {131, "下载完成。单击此消息继续。"},
    {132, "正在下载 %s..."},
    {133, "%s (共 %s)"},
    {134, "正在连接..."},
    {135, "估计剩余时间: %s"},
    {136, "下载失败。%i 秒后重试..."},
    {137, "下载已暂停。"},
    {138, "暂停"},
    {139, "继续"},
    {140, "打开文件夹"},
    {141, "立即重试"},
    {142, "隐藏"},
    {143, "打开"},
    {144, "关闭"},
    {145, "KV Downloader"},
    {146, "%s\n%s"},
    {147, "KV Downloader 尚未完成所请求文件的下载。如果保留已部分下载的文件，则可以再次运行 KV Downloader "
          "继续下载。要保留还是删除已部分下载的文件?"},
    {148, "下载完成。"},
    {149, "%i %%"},
    {150, "取消"},
    {151, "正在计算..."},
    {152, "%i 秒"},
    {153, "未知"},
    {154, "正在继续上次的下载..."},
    {155, "%i 分钟"},
    {156, "%i 小时"},
    {157, "%s (已暂停)"},
    {158, "%s (正在重试)"},
    {159, "KV Downloader 找不到要下载和安装的文件。请从 " KV_MAKER_SITE " 重新下载 %s，或与 Vantorel "
          "支持部门联系。"},
    {160, "%s (已完成)"},
    {161, "KV Downloader 无法连接到 " KV_MAKER_SITE "。请检查 Internet 连接，并确保防火墙设置允许 "
          "KV Downloader 访问 Internet。有关详细信息，请访问 " KV_MAKER_INFO_PAGE " 并输入信息代码 %s。"
          "\n\n是否要重试下载? 单击“是”继续。单击“否”取消下载。"},
    {162, "%s 下载完成。"},
    {163, "所有文件"},
    {164, "KV Downloader 无法保存指定的目标文件。请指定其他文件名或其他位置。"},
    {165, "保留"},
    {166, "删除"},
    {167, "KV Downloader 需要 Microsoft Internet Explorer 8 或更高版本才能下载此文件。"},
    {168, "KVD-2052"},
    {169, "KV Downloader 需要 Microsoft Internet Explorer 7 或更高版本才能下载此文件。"},
    {170, "KV Downloader 无法验证所下载文件的数字签名，因此未打开该文件。您可以改为打开该文件所在的文件夹。"},
    {900, "是"},
    {901, "否"},
    {902, "确定"},
    {911, "字节"},
    {32772, "暂停"},
    {32773, "取消"},
    {32794, "显示"},
    {32795, "继续"},
    {32796, "重试"},
    {32797, "打开"},
    {32798, "打开文件夹"},
    {32799, "关闭"},
};

}  // namespace

// The count comes from sizeof; the rows have static storage.
StringTableSpan ChineseStrings() { return {kRows, sizeof kRows / sizeof kRows[0]}; }

}  // namespace downloader

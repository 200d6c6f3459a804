#!/usr/bin/env python3
"""Writes the report templates a new database is supplied with (db/reports/*.fr3).

The templates are plain XML in the template format the report engine reads and the designer
edits; this script only spares us laying out a dozen columns by hand. Run it after changing a
layout and commit the files it writes.
"""
import os
from xml.sax.saxutils import quoteattr

OUT = os.path.join(os.path.dirname(__file__), '..', 'db', 'reports')
PX = 96 / 25.4


class Doc:
    def __init__(self, landscape=False):
        self.landscape = landscape
        self.width_mm, self.height_mm = (297, 210) if landscape else (210, 297)
        self.width = round((self.width_mm - 20) * PX, 1)  # between the 10 mm margins
        self.bands = []
        self.names = {}
        self.top = 0

    def name(self, kind):
        self.names[kind] = self.names.get(kind, 0) + 1
        return f'{kind}{self.names[kind]}'

    def band(self, cls, height, **attrs):
        band = {'cls': cls, 'name': self.name(cls[4:]), 'height': height, 'attrs': attrs, 'objects': []}
        self.bands.append(band)
        return band


def memo(band, doc, left, top, width, height, text, size=9, bold=False, font='宋体', halign='haLeft',
         valign='vaCenter', frame=0, fill=None, stretch=False, fmt=None, wrap=True):
    attrs = [('Name', doc.name('Memo')), ('Left', left), ('Top', top), ('Width', width), ('Height', height),
             ('Font.Charset', 134), ('Font.Color', 0), ('Font.Height', -round(size * 96 / 72)),
             ('Font.Name', font), ('Font.Style', 1 if bold else 0), ('Frame.Typ', frame),
             ('HAlign', halign), ('VAlign', valign), ('ParentFont', 'False')]
    if fill is not None:
        attrs.append(('Color', fill))
    if stretch:
        # Every cell of a row grows to the row's height, so the frames line up.
        attrs.append(('StretchMode', 'smMaxHeight'))
    if not wrap:
        attrs.append(('WordWrap', 'False'))
    if fmt:
        attrs += [('DisplayFormat.FormatStr', fmt[1]), ('DisplayFormat.Kind', fmt[0])]
    attrs.append(('Text', text))
    band['objects'].append(('TfrxMemoView', attrs))


def line(band, doc, left, top, width, weight=1):
    band['objects'].append(('TfrxLineView', [('Name', doc.name('Line')), ('Left', left), ('Top', top),
                                             ('Width', width), ('Height', 0), ('Frame.Typ', 4),
                                             ('Frame.Width', weight)]))


def fmtnum(v):
    return ('%.2f' % v).rstrip('0').rstrip('.') if isinstance(v, float) else str(v)


def write(doc, file_name, title):
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           f'<TfrxReport Version="3.0" DotMatrixReport="False" PreviewOptions.Buttons="4095" '
           f'PreviewOptions.Zoom="1" PrintOptions.Printer="Default" ReportOptions.Name={quoteattr(title)}>',
           '  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>',
           f'  <TfrxReportPage Name="Page1" PaperWidth="{doc.width_mm}" PaperHeight="{doc.height_mm}" '
           f'PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" '
           f'Orientation="{"poLandscape" if doc.landscape else "poPortrait"}">']
    top = 0
    for band in doc.bands:
        attrs = [('Name', band['name']), ('Height', band['height']), ('Left', 0), ('Top', round(top, 1)),
                 ('Width', doc.width)] + list(band['attrs'].items())
        out.append('    <%s %s>' % (band['cls'], ' '.join(f'{k}={quoteattr(fmtnum(v) if not isinstance(v, str) else v)}'
                                                     for k, v in attrs)))
        for cls, oattrs in band['objects']:
            text = ' '.join(f'{k}={quoteattr(fmtnum(v) if not isinstance(v, str) else v, {chr(13): "&#13;", chr(10): "&#10;"})}'
                            for k, v in oattrs)
            out.append(f'      <{cls} {text}/>')
        out.append(f'    </{band["cls"]}>')
        top += band['height'] + 20
    out += ['  </TfrxReportPage>', '</TfrxReport>', '']
    with open(os.path.join(OUT, file_name), 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(out))


# Every report has the same letterhead and page footer.
def letterhead(doc, title, period=None, cls='TfrxReportTitle'):
    band = doc.band(cls, 86 if period else 72)
    w = doc.width
    memo(band, doc, 0, 0, w, 30, '[u_Company]', size=16, bold=True, font='黑体', halign='haCenter')
    memo(band, doc, 0, 30, w, 18, '地址: [u_Address]    电话: [u_Tel]    传真: [u_Fax]    邮编: [u_Zip]',
         size=9, halign='haCenter')
    memo(band, doc, 0, 48, w, 24, title, size=14, bold=True, font='黑体', halign='haCenter')
    if period:
        memo(band, doc, 0, 72, w, 14, period, size=9, halign='haCenter')
    line(band, doc, 0, band['height'] - 1, w, 2)
    return band


def page_footer(doc):
    band = doc.band('TfrxPageFooter', 26)
    w = doc.width
    line(band, doc, 0, 2, w)
    memo(band, doc, 0, 6, w * 0.6, 18, '打印日期: [Date]    操作员: [u_Operator]', size=9)
    memo(band, doc, w * 0.6, 6, w * 0.4, 18, '第 [Page#] 页 / 共 [TotalPages#] 页', size=9, halign='haRight')


def table(doc, data_set, columns, header_attrs=None, group=None, count_label=None, sum_field=None,
          row_height=20):
    """A header row repeated on each page, a data row, optional grouping and totals.

    columns: (caption, expression, width share, halign, format, stretch)"""
    total = sum(c[2] for c in columns)
    widths = [round(doc.width * c[2] / total, 1) for c in columns]
    header = doc.band('TfrxHeader', 22, ReprintOnNewPage='True')
    x = 0
    for (caption, *_), w in zip(columns, widths):
        memo(header, doc, x, 0, w, 22, caption, bold=True, halign='haCenter', frame=15, fill=15790320)
        x += w
    if group:
        gh = doc.band('TfrxGroupHeader', 24, Condition=f'd."{group[0]}"', ReprintOnNewPage='True',
                      KeepTogether='True')
        memo(gh, doc, 0, 2, doc.width, 20, f'{group[1]}: [d."{group[0]}"]', bold=True, frame=8)
    data = doc.band('TfrxMasterData', row_height, DataSet=data_set, DataSetName=data_set,
                    RowCount='0', Stretched='True')
    x = 0
    for (caption, expr, _, halign, fmt, wrap), w in zip(columns, widths):
        memo(data, doc, x, 0, w, row_height, expr, halign=halign, frame=15, fmt=fmt, stretch=True,
             wrap=wrap)
        x += w
    if group:
        gf = doc.band('TfrxGroupFooter', 24)
        text = f'[d."{group[0]}"] 小计: [COUNT({data["name"]})] {count_label}'
        if sum_field:
            text += f'，数量 [SUM(<d."{sum_field}">,{data["name"]})]'
        memo(gf, doc, 0, 0, doc.width, 22, text, bold=True, halign='haRight')
    summary = doc.band('TfrxReportSummary', 30)
    text = f'合计: [COUNT({data["name"]})] {count_label}'
    if sum_field:
        text += f'，数量 [SUM(<d."{sum_field}">,{data["name"]})]'
    line(summary, doc, 0, 2, doc.width)
    memo(summary, doc, 0, 6, doc.width, 22, text, bold=True, halign='haRight')
    return data


DATE = ('fkDateTime', 'yyyy-mm-dd')
DATETIME = ('fkDateTime', 'yyyy-mm-dd hh:nn')
NUM = ('fkNumeric', '%g')


def f(name):
    return f'[d."{name}"]'


def call_in():
    doc = Doc(landscape=True)
    letterhead(doc, '来电记录')
    table(doc, 'd', [('来电时间', f('CallDate'), 11, 'haCenter', DATETIME, False),
                     ('来电单位', f('ClientName'), 14, 'haLeft', None, True),
                     ('电话', f('PhoneNo'), 10, 'haLeft', None, False),
                     ('来电人', f('Caller'), 7, 'haLeft', None, False),
                     ('接听人', f('Receptionist'), 7, 'haLeft', None, False),
                     ('问题', f('Question'), 17, 'haLeft', None, True),
                     ('处理', f('Deals'), 17, 'haLeft', None, True),
                     ('结果', f('Result'), 12, 'haLeft', None, True)], count_label='个来电')
    page_footer(doc)
    write(doc, '1.fr3', '来电记录')


def summary(number, title, person, person_field):
    doc = Doc()
    letterhead(doc, title)
    table(doc, 'd', [('地址', f('Addr'), 50, 'haLeft', None, True),
                     ('机型', f('MachineNo'), 30, 'haLeft', None, True),
                     ('数量', f('tQty'), 12, 'haRight', NUM, False)],
          group=(person_field, person), count_label='行', sum_field='tQty')
    page_footer(doc)
    write(doc, f'{number}.fr3', title)


def repair_query():
    doc = Doc(landscape=True)
    letterhead(doc, '维修查询')
    table(doc, 'd', [('用户名称', f('ClientName'), 13, 'haLeft', None, True),
                     ('用户地址', f('ClientAddr'), 15, 'haLeft', None, True),
                     ('机型', f('MachineNo'), 9, 'haLeft', None, True),
                     ('报修日期', f('RepDate'), 8, 'haCenter', DATE, False),
                     ('上门时间', f('GoDate'), 10, 'haCenter', DATETIME, False),
                     ('修复时间', f('FixedDate'), 10, 'haCenter', DATETIME, False),
                     ('维修工程师', f('Fixman'), 8, 'haLeft', None, False),
                     ('耗时', f('FixedTimeCalc'), 5, 'haRight', None, False),
                     ('故障原因', f('Reason'), 13, 'haLeft', None, True),
                     ('处理办法', f('Solution'), 13, 'haLeft', None, True)], count_label='次维修')
    page_footer(doc)
    write(doc, '103.fr3', '维修查询')


def install_statistics():
    doc = Doc()
    letterhead(doc, '安装统计表')
    table(doc, 'd', [('用户名称', f('Name'), 24, 'haLeft', None, True),
                     ('地址', f('Addr'), 28, 'haLeft', None, True),
                     ('安装机型', f('MachineNo'), 16, 'haLeft', None, True),
                     ('安装日期', f('FixDate'), 12, 'haCenter', DATE, False),
                     ('数量', f('Qty'), 8, 'haRight', NUM, False)],
          group=('Fixman', '安装工'), count_label='户', sum_field='Qty')
    page_footer(doc)
    write(doc, '104.fr3', '安装统计表')


def repair_statistics():
    doc = Doc()
    letterhead(doc, '维修统计表')
    table(doc, 'd', [('用户名称', f('ClientName'), 22, 'haLeft', None, True),
                     ('用户地址', f('ClientAddr'), 26, 'haLeft', None, True),
                     ('机型', f('MachineNo'), 14, 'haLeft', None, True),
                     ('修复时间', f('FixedDate'), 16, 'haCenter', DATETIME, False),
                     ('耗时', f('FixedTimeCalc'), 8, 'haRight', None, False)],
          group=('Fixman', '维修工'), count_label='次维修')
    page_footer(doc)
    write(doc, '105.fr3', '维修统计表')


def client_list():
    doc = Doc()
    letterhead(doc, '客户清单')
    cols = [('编号', '[c."LookId"]', 9, 'haLeft', None, False),
            ('用户名称', '[c."Name"]', 21, 'haLeft', None, True),
            ('联系人', '[c."Linkman"]', 9, 'haLeft', None, False),
            ('电话', '[c."Tel"]', 13, 'haLeft', None, True),
            ('地址', '[c."Addr"]', 24, 'haLeft', None, True),
            ('机型', '[c."MachineNo"]', 13, 'haLeft', None, True),
            ('购买日期', '[c."BuyDate"]', 11, 'haCenter', DATE, False)]
    table(doc, 'c', cols, count_label='个客户')
    page_footer(doc)
    write(doc, '2.fr3', '客户清单')


def client_file():
    doc = Doc()
    # One client a page: the letterhead heads every page.
    letterhead(doc, '客户档案', cls='TfrxPageHeader')
    w = doc.width
    master = doc.band('TfrxMasterData', 206, DataSet='c', DataSetName='c', RowCount='0',
                      StartNewPage='True', Stretched='True')
    rows = [(('客户编号', 'LookId', None), ('用户名称', 'Name', None)),
            (('联系人', 'Linkman', None), ('电话', 'Tel', None)),
            (('地址', 'Addr', None), ('邮编', 'Zip', None)),
            (('购买日期', 'BuyDate', DATE), ('发票号', 'InvoiceNo', None)),
            (('安装日期', 'FixDate', DATE), ('完成日期', 'FixedDate', DATE)),
            (('机型', 'MachineNo', None), ('出厂编号', 'OuterNo', None)),
            (('数量', 'Qty', NUM), ('经销商', 'Shop', None)),
            (('销售员', 'Saleman', None), ('安装工', 'Fixman', None))]
    label_w, value_w = round(w * 0.14, 1), round(w * 0.36, 1)
    y = 8
    for pair in rows:
        x = 0
        for caption, field, fmt in pair:
            memo(master, doc, x, y, label_w, 20, caption, bold=True, frame=15, fill=15790320, halign='haCenter')
            memo(master, doc, x + label_w, y, value_w, 20, f'[c."{field}"]', frame=15, fmt=fmt)
            x += label_w + value_w
        y += 20
    memo(master, doc, 0, y, label_w, 22, '备注', bold=True, frame=15, fill=15790320, halign='haCenter',
         stretch=True)
    memo(master, doc, label_w, y, w - label_w, 22, '[c."Note"]', frame=15, stretch=True)
    master['height'] = y + 22 + 10
    cols = [('报修日期', '[l."RepDate"]', 11, DATE), ('上门时间', '[l."GoDate"]', 14, DATETIME),
            ('修复时间', '[l."FixedDate"]', 14, DATETIME), ('维修工', '[l."Fixman"]', 10, None),
            ('故障原因', '[l."Reason"]', 25, None), ('处理办法', '[l."Solution"]', 26, None)]
    total = sum(c[2] for c in cols)
    widths = [round(w * c[2] / total, 1) for c in cols]
    # The repairs' heading comes with their header, so a client without repairs shows none.
    header = doc.band('TfrxHeader', 52, ReprintOnNewPage='True')
    memo(header, doc, 0, 4, w, 22, '维修记录', bold=True, font='黑体', size=11)
    detail = doc.band('TfrxDetailData', 20, DataSet='l', DataSetName='l', RowCount='0', Stretched='True')
    x = 0
    for (caption, expr, _, fmt), cw in zip(cols, widths):
        memo(header, doc, x, 30, cw, 22, caption, bold=True, halign='haCenter', frame=15, fill=15790320)
        memo(detail, doc, x, 0, cw, 20, expr, frame=15, fmt=fmt, stretch=True,
             halign='haCenter' if fmt else 'haLeft')
        x += cw
    footer = doc.band('TfrxFooter', 24)
    memo(footer, doc, 0, 2, w, 20, f'共 [COUNT({detail["name"]})] 次维修', halign='haRight')
    page_footer(doc)
    write(doc, '3.fr3', '客户档案')


def reminders():
    """The pages of the business reminders window, most urgent first as the window lists them."""
    client = [('编号', f('LookId'), 8, 'haLeft', None, False),
              ('用户名称', f('Name'), 16, 'haLeft', None, True),
              ('联系人', f('Linkman'), 7, 'haLeft', None, False),
              ('电话', f('Tel'), 11, 'haLeft', None, False),
              ('地址', f('Addr'), 17, 'haLeft', None, True),
              ('机型', f('MachineNo'), 9, 'haLeft', None, True)]
    pages = [
        (5, '回访到期', client + [('上次回访', f('LastViz'), 9, 'haCenter', DATE, False),
                                 ('安装完成', f('FixedDate'), 9, 'haCenter', DATE, False),
                                 ('应回访日期', f('DueDate'), 9, 'haCenter', DATE, False),
                                 ('逾期天数', f('Days'), 7, 'haRight', NUM, False)], '个客户'),
        (6, '维修未完', client + [('报修日期', f('RepDate'), 11, 'haCenter', DATETIME, False),
                                 ('维修工', f('Fixman'), 7, 'haLeft', None, False),
                                 ('故障原因', f('Reason'), 14, 'haLeft', None, True),
                                 ('逾期天数', f('Days'), 7, 'haRight', NUM, False)], '次维修'),
        (7, '保修将到期', client + [('购买日期', f('BuyDate'), 9, 'haCenter', DATE, False),
                                   ('保修到期', f('EndDate'), 9, 'haCenter', DATE, False),
                                   ('剩余天数', f('Days'), 7, 'haRight', NUM, False)], '个客户'),
    ]
    for number, title, columns, count_label in pages:
        doc = Doc(landscape=True)
        letterhead(doc, title)
        table(doc, 'd', columns, count_label=count_label)
        page_footer(doc)
        write(doc, f'{number}.fr3', title)


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    call_in()
    summary(101, '安装汇总表', '安装工', 'Fixman')
    summary(102, '维修汇总表', '维修工', 'Fixman')
    repair_query()
    install_statistics()
    repair_statistics()
    client_list()
    client_file()
    reminders()

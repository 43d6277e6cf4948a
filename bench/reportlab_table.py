#!/usr/bin/python3
"""The engine benchmark's master-detail table written with ReportLab, for comparison.

Usage: reportlab_table.py OUT.pdf ROWS platypus|canvas

A4 landscape, a title on every page, openings of 50 rows, 13 framed cells per row in
7-point Helvetica (numbers in every third column with a thousands separator), a page
number at the foot: what BM_PdfMasterDetail draws. "platypus" is how a ReportLab report
is usually written (a Table flowable per opening, split across pages by the layout);
"canvas" draws the same cells by hand, ReportLab's fastest path. Prints the pages.
"""
import sys

from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.units import mm
from reportlab.pdfgen import canvas
from reportlab.platypus import Paragraph, SimpleDocTemplate, Table, TableStyle
from reportlab.lib.styles import getSampleStyleSheet


def number(value):
    text = f"{value:,.3f}"
    return text.replace(",", "_").replace(".", ",").replace("_", ".")


def cell_text(m, r, c, per_master=50):
    if c == 0:
        return str(m * per_master + r)
    if c % 3 == 0:
        return number(1234.5 + r * c)
    return f"Valor {r}-{c}"


def with_platypus(out, rows):
    margin = 6.35 * mm
    doc = SimpleDocTemplate(out, pagesize=landscape(A4), leftMargin=margin, rightMargin=margin,
                            topMargin=margin + 20 * mm, bottomMargin=margin + 9.53 * mm)
    style = TableStyle([("GRID", (0, 0), (-1, -1), 0.5, "black"),
                        ("FONT", (0, 0), (-1, -1), "Helvetica", 7),
                        ("ALIGN", (0, 0), (-1, -1), "CENTER"),
                        ("VALIGN", (0, 0), (-1, -1), "MIDDLE"),
                        ("TOPPADDING", (0, 0), (-1, -1), 0.5),
                        ("BOTTOMPADDING", (0, 0), (-1, -1), 0.5)])
    name = getSampleStyleSheet()["Normal"]
    story, per_master = [], 50
    for m in range((rows + per_master - 1) // per_master):
        story.append(Paragraph(f"Abertura {m}", name))
        data = [[cell_text(m, r, c) for c in range(13)]
                for r in range(per_master) if m * per_master + r < rows]
        story.append(Table(data, colWidths=[21.8 * mm] * 13, rowHeights=[4.76 * mm] * len(data),
                           style=style, repeatRows=0))
    pages = []

    def decorate(pdf, document):
        pdf.setFont("Helvetica-Bold", 14)
        pdf.drawString(margin, landscape(A4)[1] - margin - 11 * mm, "Registro")
        pdf.setFont("Helvetica", 8)
        pdf.drawRightString(landscape(A4)[0] - margin, margin + 3 * mm, f"Página {document.page}")
        pages.append(document.page)

    doc.build(story, onFirstPage=decorate, onLaterPages=decorate)
    return len(pages)


def main():
    out, rows = sys.argv[1], int(sys.argv[2])
    if sys.argv[3] == "platypus":
        print(with_platypus(out, rows))
        return
    width, height = landscape(A4)
    pdf = canvas.Canvas(out, pagesize=(width, height))
    margin, cell_w, cell_h = 6.35 * mm, 21.8 * mm, 4.76 * mm
    top, bottom = height - margin - 20 * mm, margin + 9.53 * mm
    page = 1

    def header():
        pdf.setFont("Helvetica-Bold", 14)
        pdf.drawString(margin, height - margin - 11 * mm, "Registro")
        pdf.setFont("Helvetica", 7)

    def footer():
        pdf.setFont("Helvetica", 8)
        pdf.drawRightString(width - margin, margin + 3 * mm, f"Página {page}")

    header()
    y = top
    per_master = 50
    for m in range((rows + per_master - 1) // per_master):
        if y - 5 * mm - cell_h < bottom:
            footer()
            pdf.showPage()
            page += 1
            header()
            y = top
        pdf.setFont("Helvetica", 8)
        pdf.drawString(margin, y - 4 * mm, f"Abertura {m}")
        pdf.setFont("Helvetica", 7)
        y -= 5 * mm
        for r in range(per_master):
            if m * per_master + r >= rows:
                break
            if y - cell_h < bottom:
                footer()
                pdf.showPage()
                page += 1
                header()
                y = top
            for c in range(13):
                x = margin + c * cell_w
                pdf.rect(x, y - cell_h, cell_w, cell_h)
                text = cell_text(m, r, c)
                pdf.drawCentredString(x + cell_w / 2, y - cell_h + 1.5 * mm, text)
            y -= cell_h
    footer()
    pdf.save()
    print(page)


if __name__ == "__main__":
    main()

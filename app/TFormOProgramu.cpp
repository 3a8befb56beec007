/*
 * Builds the about box, a modal dialog of fixed size with a white panel for the logo and texts
 * above a single button. The web address is a label subclass that calls a stored function on a
 * left click, which leads to Label5Click and the desktop's handler. The constructor creates and
 * lays out all widgets, then FormCreate adds the version to its label.
 */
#include "app/TFormOProgramu.h"

#include "app/ProgramInfo.h"
#include "app/ProgramLogo.h"
#include "platform/DesktopOpen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A label that reports a click, as the web address needs.
class ClickableLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty: the handler tests it first, since calling an empty std::function throws.
    std::function<void()> Clicked;

protected:
    // The callback runs before the base class handles the event, so it must not delete the label.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && Clicked)
            Clicked();
        QLabel::mouseReleaseEvent(event);
    }
};
} // namespace

TFormOProgramu::TFormOProgramu(QWidget *parent) : QDialog(parent)
{
    setObjectName("FormOProgramu");
    setWindowTitle(tr(" O programu"));
    // Replaces the whole set of window flags, so just the title and close button named here are
    // asked for. Changing flags hides a visible window, hence the call before the dialog is shown.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *panel = new QFrame(this);
    panel->setObjectName("Panel1");
    // A child widget does not paint its own background by default, so the white set below would
    // not show without this. The text is set to black as well, to stay readable when the desktop
    // theme uses light text.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto *logo = new QLabel(panel);
    logo->setObjectName("Image1");
    logo->setPixmap(ProgramLogo(96));

    Label1 = new QLabel("KVCONF", panel);
    Label1->setObjectName("Label1");
    QFont nameFont = Label1->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(19);
    Label1->setFont(nameFont);

    Label2 = new QLabel(tr("Verze  "), panel);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(tr("Konfigurační a servisní program modulů KV-230/232/430/432."), panel);
    Label3->setObjectName("Label3");
    Label4 = new QLabel(tr("Šíření a úpravy programu podléhají souhlasu výrobce."), panel);
    Label4->setObjectName("Label4");
    for (QLabel *small : {Label3, Label4}) {
        QFont font = small->font();
        // Scales the font in use rather than fixing a size: 10 points become 8.5.
        font.setPointSizeF(font.pointSizeF() * 0.85);
        small->setFont(font);
    }

    // The pointer of the derived type is kept because Clicked, set below, is not part of QLabel.
    auto *address = new ClickableLabel(QString::fromUtf8(MakerWebAddress), panel);
    Label5 = address;
    Label5->setObjectName("Label5");
    QFont linkFont = Label5->font();
    linkFont.setUnderline(true);
    Label5->setFont(linkFont);
    QPalette blue = Label5->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label5->setPalette(blue);
    Label5->setCursor(Qt::PointingHandCursor);
    address->Clicked = [this] { Label5Click(); };

    auto *texts = new QVBoxLayout;
    for (QLabel *label : {Label1, Label2, Label3, Label4, Label5})
        texts->addWidget(label);
    // Takes up the spare height, so the labels stay together at the top beside the logo.
    texts->addStretch();
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(logo, 0, Qt::AlignTop);
    panelLayout->addSpacing(12);
    panelLayout->addLayout(texts);

    auto *bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    Button1 = new QPushButton("Ok", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TFormOProgramu::Button1Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint, so it cannot be resized by hand yet still fits longer
    // translated texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

// Appends to the text already in Label2, so it must run after the label exists and only once; a
// second call would repeat the version.
void TFormOProgramu::FormCreate()
{
    Label2->setText(Label2->text() + QString::fromUtf8(ProgramVersion));
}

void TFormOProgramu::Label5Click()
{
    OpenAddressWithDesktop(MakerWebAddress);
}

void TFormOProgramu::Button1Click()
{
    accept();
}

#pragma once
// The shared input controls of the report and correction screens, over the selection rules of
// the core: the business-unit box, the quick-date buttons, the product filter, the quote check
// and the fitting of grid columns (with its right-click menu).
#include <QComboBox>
#include <QWidget>

#include "base/data.h"
#include "controls/selecao_produto.h"
#include "controls/selecao_unidades_un.h"

class QLineEdit;

class QButtonGroup;
class QTableView;
class QToolButton;
class QStandardItemModel;

namespace zelta {

// A closed box showing the marked units; its list has check boxes (and "(Todas)") in multiple
// selection, or is a plain list.
class ComboCheckUNWidget : public QComboBox {
    Q_OBJECT
public:
    explicit ComboCheckUNWidget(QWidget* parent = nullptr);
    int ItensNaLista = 8;
    bool ListaParaBaixo = false;
    ComboCheckUN& regras() { return regras_; }

    // Fills the list from the running program's database and user (permission kind 2 to 5).
    void pCarregaCboUnidadeNegocio(int tipo, bool semTodas, bool propriaUN);
    void MarcarUNInicial();
    void pFecharLista() { hidePopup(); }
    QString UNsMarcadas() const;
    void definirUNsMarcadas(const QString& codigos);
    // Ticks or unticks entry p as a click would.
    void marcar(int p, bool marcado);
    // Rebuilds the items from the rules (after any change).
    void atualizar();

signals:
    void mudou();

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void showPopup() override;

private:
    void colorir(bool foco);
    ComboCheckUN regras_;
    QStandardItemModel* modelo_;
    bool atualizando_ = false;
};

// A date field "dd/mm/aaaa" starting at d, as the screens with quick dates have it.
QLineEdit* CampoData(QWidget* pai, const char* nome, const Data& d);

// "Hoje" and "Últimos 30 dias".
class DataInicialWidget : public QWidget {
    Q_OBJECT
public:
    explicit DataInicialWidget(QWidget* parent = nullptr);
    QString Resultado;
    QToolButton *btnHoje, *btn30Dias;

signals:
    void clicado();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
};

// "Geral", "Grupo", "Subgrupo", "Categoria" with their lists, suppliers, applications, families.
class CbSelecaoWidget : public QWidget {
    Q_OBJECT
public:
    // listas: as CarregarListasSelecao reads them.
    explicit CbSelecaoWidget(ListasSelecao listas, QWidget* parent = nullptr);
    CbSelecao& regras() { return regras_; }
    QComboBox *cbGrupo, *cbSubgrupo, *cbCategoria, *cbFornecedor, *cbAplicacao, *cbFamilia;
    QString Aplicacao() const;
    QString Familia() const;

signals:
    void mudou();

private:
    void mostrar();
    CbSelecao regras_;
    QButtonGroup* opcoes_;
    bool mostrando_ = false;
};

// True (with the message) when a plain text box of the screen, or the product filter's
// application text, holds the quote.
bool SelecaoTemAspas(QWidget* tela, const CbSelecaoWidget* filtro = nullptr);

// Widens the column (or every column with -1) to its widest caption or cell text.
void AjustarColunas(QTableView* grade, int coluna = -1);
// The right-click menu "Ajustar todas colunas" / "Ajustar coluna <caption>".
void InstalarMenuAjusteColunas(QTableView* grade);

}  // namespace zelta

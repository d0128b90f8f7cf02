#include "ui/shell/print_dialog_answer.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <wx/ffile.h>
#include <wx/filefn.h>

#include <string>

namespace ui {

namespace {

// The print dialog the toolkit runs in its own nested loop, once shown.
GtkPrintUnixDialog* OpenPrintDialog() {
    GtkPrintUnixDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr && found == nullptr; w = w->next) {
        if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) {
            found = GTK_PRINT_UNIX_DIALOG(w->data);
        }
    }
    g_list_free(windows);
    return found;
}

// The list of destinations: the tree view whose rows carry printers (in an
// object column; the first row tells which).
int PrinterColumn(GtkTreeModel* model) {
    GtkTreeIter row;
    if (!gtk_tree_model_get_iter_first(model, &row)) {
        return -1;
    }
    const int columns = gtk_tree_model_get_n_columns(model);
    for (int c = 0; c < columns; ++c) {
        if (!g_type_is_a(gtk_tree_model_get_column_type(model, c), G_TYPE_OBJECT)) {
            continue;
        }
        GObject* object = nullptr;
        gtk_tree_model_get(model, &row, c, &object, -1);
        const bool printer = object != nullptr && GTK_IS_PRINTER(object);
        if (object != nullptr) {
            g_object_unref(object);
        }
        if (printer) {
            return c;
        }
    }
    return -1;
}

void CollectPrinterLists(GtkWidget* widget, gpointer found) {
    if (GTK_IS_TREE_VIEW(widget)) {
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
        if (model != nullptr && PrinterColumn(model) >= 0) {
            *static_cast<GtkTreeView**>(found) = GTK_TREE_VIEW(widget);
        }
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), CollectPrinterLists, found);
    }
}

// Selects the row of the named destination; false while the list does not
// show it yet (the print system's answer comes later).
bool SelectPrinter(GtkPrintUnixDialog* dialog, const std::string& name) {
    GtkTreeView* list = nullptr;
    CollectPrinterLists(GTK_WIDGET(dialog), &list);
    if (list == nullptr) {
        return false;
    }
    GtkTreeModel* model = gtk_tree_view_get_model(list);
    const int column = PrinterColumn(model);
    GtkTreeIter row;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &row); more;
         more = gtk_tree_model_iter_next(model, &row)) {
        GtkPrinter* printer = nullptr;
        gtk_tree_model_get(model, &row, column, &printer, -1);
        const bool match = printer != nullptr && name == gtk_printer_get_name(printer);
        if (printer != nullptr) {
            g_object_unref(printer);
        }
        if (match) {
            gtk_tree_selection_select_iter(gtk_tree_view_get_selection(list), &row);
            return true;
        }
    }
    return false;
}

// Chooses "all pages" among the dialog's page choices.
void ChooseAllPages(GtkPrintUnixDialog* dialog) {
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
    gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_ALL);
    gtk_print_unix_dialog_set_settings(dialog, settings);
    g_object_unref(settings);
}

// Presses the dialog's button for response, once it can be pressed.
bool Press(GtkPrintUnixDialog* dialog, int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (button == nullptr || !gtk_widget_is_sensitive(button)) {
        return false;
    }
    gtk_button_clicked(GTK_BUTTON(button));
    return true;
}

}  // namespace

bool CancelOpenPrintDialog() {
    GtkPrintUnixDialog* dialog = OpenPrintDialog();
    return dialog != nullptr && Press(dialog, GTK_RESPONSE_CANCEL);
}

PrintDialogAnswer::PrintDialogAnswer(const wxString& answerFile) : answerFile_(answerFile) {
    if (!answerFile_.empty()) {
        Start(100);
    }
}

PrintDialogAnswer::~PrintDialogAnswer() {
    Stop();
}

void PrintDialogAnswer::Notify() {
    GtkPrintUnixDialog* dialog = OpenPrintDialog();
    if (dialog == nullptr || !wxFileExists(answerFile_)) {
        return;
    }
    wxString text;
    {
        wxFFile file(answerFile_, "rb");
        if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8)) {
            return;
        }
    }
    text.Trim();
    bool answered = false;
    if (text == "cancel") {
        answered = Press(dialog, GTK_RESPONSE_CANCEL);
    } else if (text.StartsWith("print ")) {
        wxString rest = text.Mid(6).Trim(false);
        const bool allPages = rest.EndsWith(" all", &rest);
        const std::string queue(rest.utf8_str());
        GtkPrinter* selected = gtk_print_unix_dialog_get_selected_printer(dialog);
        if (selected == nullptr || queue != gtk_printer_get_name(selected)) {
            SelectPrinter(dialog, queue);
            return;  // the dialog asks the printer's details first
        }
        if (allPages) {
            ChooseAllPages(dialog);
        }
        answered = Press(dialog, GTK_RESPONSE_OK);
    }
    if (answered) {
        wxRemoveFile(answerFile_);
    }
}

}  // namespace ui

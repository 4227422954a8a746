<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>QuoteCommand</name>
    <message>
        <source>クリップボードに格納されているデータが無効です。</source>
        <translation>The data on the clipboard is not valid.</translation>
    </message>
    <message>
        <source>引用符をつけましたよ～</source>
        <translation>Quoted!</translation>
    </message>
    <message>
        <source>引用した結果が大きすぎるため、中止しました。</source>
        <translation>Stopped: the quotation would be too large.</translation>
    </message>
    <message>
        <source>このデスクトップでは、Pelko のウィンドウがアクティブなときにしかクリップボードを読めないため、引用できませんでした。
ウィンドウのボタンで引用するか、「pelko --quote」を実行するキーボードショートカットをデスクトップの設定で登録してください。</source>
        <translation>On this desktop, Pelko can read the clipboard only while its window is active, so nothing was quoted.
Quote with the window&apos;s button, or add a keyboard shortcut that runs “pelko --quote” in the desktop&apos;s settings.</translation>
    </message>
    <message>
        <source>クリップボードのデータを持っているプログラムが応答しないため、引用できませんでした。</source>
        <translation>The program that holds the clipboard does not answer, so nothing was quoted.</translation>
    </message>
    <message>
        <source>クリップボードのデータを持っているプログラムが受け渡しの途中で終了したため、引用できませんでした。</source>
        <translation>The program that holds the clipboard quit while handing over its text, so nothing was quoted.</translation>
    </message>
</context>
<context>
    <name>SaveFailure</name>
    <message>
        <source>設定を保存できませんでした。
</source>
        <translation>The settings could not be saved.
</translation>
    </message>
</context>
<context>
    <name>SettingsNotice</name>
    <message>
        <source>設定ファイルを読み込めなかったため、最初の設定で起動しました。
元のファイルは次の名前で残してあります：
%1</source>
        <translation>The settings file could not be read, so Pelko started with the default settings.
The old file was kept as:
%1</translation>
    </message>
</context>
<context>
    <name>ShortcutBinding</name>
    <message>
        <source>他のプログラムが使っています。</source>
        <translation>In use by another program.</translation>
    </message>
    <message>
        <source>このデスクトップでは使えません。</source>
        <translation>Not available on this desktop.</translation>
    </message>
</context>
<context>
    <name>TestPage</name>
    <message>
        <source>テスト表示のページを書き込めませんでした。
</source>
        <translation>The test page could not be written.
</translation>
    </message>
    <message>
        <source>テスト表示のページを書き込めませんでした。フォルダーが自分のものでないか、ほかのユーザーも書き込めるか、リンクです。
</source>
        <translation>The test page could not be written: the folder is not yours, other users can write to it, or it is a link.
</translation>
    </message>
    <message>
        <source>テスト表示のページを開けませんでした。ブラウザーで次のファイルを開いてください。
</source>
        <translation>The test page could not be opened. Open this file in a browser:
</translation>
    </message>
</context>
<context>
    <name>frmMAIN</name>
    <message>
        <source>引用符</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>罫線</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>引用文</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>その他の属性</source>
        <translation>other attributes</translation>
    </message>
    <message>
        <source>%1 color を色の選択から選ぶ</source>
        <translation>Choose the %1 color</translation>
    </message>
    <message>
        <source>%1 face をフォント一覧から選ぶ</source>
        <translation>Choose the %1 face from the font list</translation>
    </message>
</context>
<context>
    <name>pelko::QuoteShortcut</name>
    <message>
        <source>ショートカット「%1」は他のプログラムが使っているため、登録できませんでした。</source>
        <translation>The shortcut “%1” could not be set: another program uses it.</translation>
    </message>
    <message>
        <source>このデスクトップではショートカット「%1」を登録できません。</source>
        <translation>This desktop does not let Pelko set the shortcut “%1”.</translation>
    </message>
    <message>
        <source>
デスクトップのキーボード設定で、コマンド「%1」にキーを割り当ててください。</source>
        <translation>
Assign a key to the command “%1” in the desktop&apos;s keyboard settings.</translation>
    </message>
</context>
<context>
    <name>pelko::frmABOUT</name>
    <message>
        <source>バージョン情報</source>
        <translation>About Pelko</translation>
    </message>
</context>
<context>
    <name>pelko::frmFont</name>
    <message>
        <source>フォント選択</source>
        <translation>Choose a Font</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>フォント</source>
        <translation>Fonts</translation>
    </message>
</context>
<context>
    <name>pelko::frmMAIN</name>
    <message>
        <source>タスクトレイに入れる</source>
        <translation>Put in the tray</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>引用符 ：</source>
        <translation>Mark:</translation>
    </message>
    <message>
        <source>上下罫線 ：</source>
        <translation>Rules:</translation>
    </message>
    <message>
        <source>形態 ：</source>
        <translation>Style:</translation>
    </message>
    <message>
        <source>HTMLタグを付加する</source>
        <translation>Add HTML tags</translation>
    </message>
    <message>
        <source>引用符</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>罫線</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>引用文</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>改行を&lt;br&gt;に変換する</source>
        <translation>Line breaks to &lt;br&gt;</translation>
    </message>
    <message>
        <source>テスト表示</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>引用符をつける</source>
        <translation>Quote</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>環境設定(&amp;E)...</source>
        <translation>S&amp;ettings...</translation>
    </message>
    <message>
        <source>タスクトレイから出す(&amp;T)</source>
        <translation>Out of the &amp;Tray</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ドキュメントファイルを開く(&amp;D)</source>
        <translation>Open the &amp;Documentation</translation>
    </message>
    <message>
        <source>Vexaオンライン(&amp;B)</source>
        <translation>Vexa Online (&amp;B)</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)</source>
        <translation>&amp;About Pelko</translation>
    </message>
    <message>
        <source>このデスクトップにはタスクトレイ（通知領域）が見つからないため、ウィンドウはこのまま表示しておきます。
パネルにトレイを追加するか、GNOME では AppIndicator の拡張機能を有効にすると、タスクトレイに入れられるようになります。</source>
        <translation>This desktop has no system tray (notification area), so the window stays open.
Add a tray to the panel, or on GNOME turn on the AppIndicator extension, and Pelko can go into the tray.</translation>
    </message>
    <message>
        <source>ドキュメントファイルを開けませんでした。ブラウザーで次のファイルを開いてください。
</source>
        <translation>The manual could not be opened. Open this file in a browser:
</translation>
    </message>
    <message>
        <source>:/pictures/cmddo.png</source>
        <extracomment>The main button&apos;s caption is drawn as a picture; this names the picture of the caption in the translation&apos;s language.</extracomment>
        <translation>:/pictures/cmddo-en.png</translation>
    </message>
</context>
<context>
    <name>pelko::frmSET</name>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>空白文字数 ：</source>
        <translation>Spaces:</translation>
    </message>
    <message>
        <source>文字（全角）</source>
        <translation>(full-width)</translation>
    </message>
    <message>
        <source>引用をつけた旨の確認を出す。</source>
        <translation>Confirm each quotation.</translation>
    </message>
    <message>
        <source>ショートカット ：</source>
        <translation>Shortcut:</translation>
    </message>
    <message>
        <source>引用符の種類 ：</source>
        <translation>Quote marks:</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>初期設定</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>引用符を入力してください。</source>
        <translation>Enter a quote mark.</translation>
    </message>
    <message>
        <source>引用符の内容を初期設定に戻します。</source>
        <translation>The quote marks go back to the defaults.</translation>
    </message>
    <message>
        <source>上下罫線の種類 ：</source>
        <translation>Rule lines:</translation>
    </message>
    <message>
        <source>罫線幅 ：</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>桁（半角文字数）</source>
        <translation>columns</translation>
    </message>
    <message>
        <source>罫線に使用する文字を入力してください。</source>
        <translation>Enter the characters of the rule line.</translation>
    </message>
    <message>
        <source>上下罫線の内容を初期設定に戻します。</source>
        <translation>The rule lines go back to the defaults.</translation>
    </message>
    <message>
        <source>一般</source>
        <translation>General</translation>
    </message>
    <message>
        <source>引用符</source>
        <translation>Quote Marks</translation>
    </message>
    <message>
        <source>上下罫線</source>
        <translation>Rule Lines</translation>
    </message>
    <message>
        <source>どこからでも引用できるキー。空にすると使いません。</source>
        <translation>A key that quotes from anywhere. Leave it empty for none.</translation>
    </message>
    <message>
        <source>デスクトップのキーボード設定で、このコマンドにキーを割り当ててください。</source>
        <translation>Assign a key to this command in the desktop&apos;s keyboard settings.</translation>
    </message>
    <message>
        <source>コピー</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>最低１つは登録しておかなければなりません。</source>
        <translation>At least one entry must stay in the list.</translation>
    </message>
    <message>
        <source>&#x3000;・・・を削除します。</source>
        <translation> will be deleted.</translation>
    </message>
    <message>
        <source>ショートカットのキー</source>
        <translation>Shortcut key</translation>
    </message>
    <message>
        <source>引用符を追加</source>
        <translation>Add a quote mark</translation>
    </message>
    <message>
        <source>引用符を削除</source>
        <translation>Delete the quote mark</translation>
    </message>
    <message>
        <source>引用符を初期設定に戻す</source>
        <translation>Reset the quote marks</translation>
    </message>
    <message>
        <source>上下罫線を追加</source>
        <translation>Add a rule line</translation>
    </message>
    <message>
        <source>上下罫線を削除</source>
        <translation>Delete the rule line</translation>
    </message>
    <message>
        <source>上下罫線を初期設定に戻す</source>
        <translation>Reset the rule lines</translation>
    </message>
    <message>
        <source>キーに割り当てるコマンド</source>
        <translation>Command to bind to a key</translation>
    </message>
    <message>
        <source>コマンドをコピー</source>
        <translation>Copy the command</translation>
    </message>
    <message>
        <source>設定のページ</source>
        <translation>Settings pages</translation>
    </message>
    <message>
        <source>キーを押す</source>
        <translation>Press keys</translation>
    </message>
</context>
</TS>

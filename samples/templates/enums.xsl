<?xml version="1.0" encoding="iso-8859-1"?>
<!-- The items of enums.xml: enumeration types with their members. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="items[enumt]">
    <table class="items">
      <tr><th>Enumeration</th><th>Index</th><th>Header file</th><th>Members</th></tr>
      <xsl:for-each select="enumt">
        <tr id="{@id}">
          <td><div class="item-name"><xsl:value-of select="@id"/></div><xsl:call-template name="hint"><xsl:with-param name="id" select="@id"/></xsl:call-template><xsl:apply-templates select="refs"/></td>
          <td><xsl:value-of select="@idx"/></td>
          <td><xsl:value-of select="h-file"/></td>
          <td>
            <table class="members">
              <xsl:for-each select="members/e-member">
                <tr>
                  <td class="member-value"><xsl:value-of select="value"/></td>
                  <td class="member-name"><xsl:value-of select="@id"/></td>
                  <td><xsl:call-template name="labels"/><xsl:call-template name="hint"><xsl:with-param name="id" select="concat(../../@id, '::', @id)"/></xsl:call-template></td>
                </tr>
              </xsl:for-each>
            </table>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
